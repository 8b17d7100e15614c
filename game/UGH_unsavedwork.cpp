#include "UGH_unsavedwork.h"

#include "Dialogs.h"
#include "Forms.h"
#include "TextEncoding.h"

#include <algorithm>
#include <vector>

namespace {

// The works registered now, in the order they came.
std::vector<TUnsavedWork*>& Registered()
{
    static std::vector<TUnsavedWork*> works;
    return works;
}

} // namespace

namespace {

// A message box wraps lines at 80 characters; at 600 pixels high the screen holds about 24 lines of a box with its
// title and buttons.
constexpr std::size_t cMostLineLength = 4 * 80, cMostLines = 20;

// The byte offsets of the text's characters, and its length in bytes at the end.
std::vector<std::size_t> CharacterStarts(std::string_view text)
{
    std::vector<std::size_t> starts;
    for (std::size_t pos = 0; pos < text.size();) {
        starts.push_back(pos);
        NextUtf8CodePoint(text, pos);
    }
    starts.push_back(text.size());
    return starts;
}

} // namespace

std::string CutText(std::string_view text, std::size_t most)
{
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::size_t length = starts.size() - 1;
    if (length <= most) return std::string(text);
    const std::string_view gap = "...";
    const std::size_t kept = most > gap.size() ? most - gap.size() : 0;
    const std::size_t head = (kept + 1) / 2, tail = kept / 2;
    return std::string(text.substr(0, starts[head])) + std::string(gap) +
           std::string(text.substr(starts[length - tail]));
}

std::string FitMessageText(std::string_view text)
{
    std::string fitted;
    std::size_t lines = 0;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (++lines > cMostLines) {
            fitted += "...";
            break;
        }
        if (lines > 1) fitted += '\n';
        fitted += CutText(text.substr(start, end - start), cMostLineLength);
        start = end + 1;
    }
    return fitted;
}

namespace {

// The question about unsaved work, its text fitted to the screen; without a user to answer, the default is taken.
TModalResult AskAboutWork(const std::string& what, const std::string& question, TMsgDlgButtons buttons,
                          TModalResult byDefault)
{
    TMessageBoxRequest request;
    request.Kind = mtConfirmation;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = FitMessageText(what + " has changes that are not saved. " + question);
    request.Buttons = buttons;
    request.Default = byDefault;
    return ShowMessageBox(request);
}

std::string WhatOf(const TUnsavedWork& work) { return work.What ? work.What() : std::string("The editor"); }

bool HasChanges(const TUnsavedWork& work) { return work.Changed && work.Changed(); }

void DropWork(const TUnsavedWork& work)
{
    if (work.Drop) work.Drop();
}

// The question where play leaves the level and cannot stay: Yes or No. A save that did not happen (a file dialog
// cancelled, a box refused: the save said why) is asked about again, No being the default then, so that the work
// goes only when the user lets it go.
void AskAsPlayLeaves(const TUnsavedWork& work)
{
    std::string question = "Play leaves the level: save them now?";
    TModalResult byDefault = mrYes;
    for (;;) {
        if (AskAboutWork(WhatOf(work), question, mbsYesNo, byDefault) != mrYes) {
            DropWork(work);
            return;
        }
        if ((work.Save && work.Save()) || !HasChanges(work)) return;
        question = "They were not saved. Play leaves the level: try again? No drops them.";
        byDefault = mrNo;
    }
}

// Asks ask about each registered work of the scope that has changes, in the order they registered, until ask says
// stop (false). A save may change a work asked before it (a light slot set into the level changes the map, which
// holds the level): a second round asks about what the first left changed. No save changes a work beyond that.
template <class Ask> bool AskAboutEach(TWorkScope scope, Ask ask)
{
    for (int round = 0; round < 2; ++round) {
        // A copy: a save may show or hide windows, but registers nothing.
        const std::vector<TUnsavedWork*> works = Registered();
        for (const TUnsavedWork* work : works)
            if ((scope == TWorkScope::All || work->OfTheLevel) && HasChanges(*work) && !ask(*work)) return false;
    }
    return true;
}

} // namespace

bool MayDropUnsavedWork(const TUnsavedWork& work)
{
    if (!HasChanges(work)) return true;
    switch (AskAboutWork(WhatOf(work), "Save them?", mbsYesNoCancel, mrCancel)) {
    case mrYes: return work.Save && work.Save();
    case mrNo:
        DropWork(work);
        return true;
    default: return false;
    }
}

bool MayPlayReplaceLevel(TPlayWaits waits)
{
    if (waits == TPlayWaits::Yes) return MayDropAllUnsavedWork(TWorkScope::Level);
    return AskAboutEach(TWorkScope::Level, [](const TUnsavedWork& work) {
        AskAsPlayLeaves(work);
        return true;
    });
}

void TUnsavedWorkRegistration::Register(TUnsavedWork work)
{
    FWork = std::make_unique<TUnsavedWork>(std::move(work));
    Registered().push_back(FWork.get());
    if (TForm* window = FWork->Window) {
        // Closing the window asks after what asked before (another work of the same window).
        window->OnCloseQuery = [before = std::move(window->OnCloseQuery), work = FWork.get()](TObject* sender,
                                                                                               bool& canClose) {
            if (before) before(sender, canClose);
            if (canClose) canClose = MayDropUnsavedWork(*work);
        };
    }
}

TUnsavedWorkRegistration::~TUnsavedWorkRegistration()
{
    if (!FWork) return;
    auto& works = Registered();
    works.erase(std::remove(works.begin(), works.end(), FWork.get()), works.end());
}

bool TUnsavedWorkRegistration::MayDrop() const { return !FWork || MayDropUnsavedWork(*FWork); }

bool MayDropAllUnsavedWork(TWorkScope scope)
{
    return AskAboutEach(scope, [](const TUnsavedWork& work) { return MayDropUnsavedWork(work); });
}

std::vector<TForm*> UnsavedWorkWindows()
{
    std::vector<TForm*> windows;
    for (const TUnsavedWork* work : Registered())
        if (work->Window && std::find(windows.begin(), windows.end(), work->Window) == windows.end())
            windows.push_back(work->Window);
    return windows;
}

void ShowEditorWindow(TForm& window)
{
    window.Show();
    window.SetActiveControl(nullptr);
}
