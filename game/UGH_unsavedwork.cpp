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

bool MayDropUnsavedWork(const TUnsavedWork& work)
{
    if (!work.Changed || !work.Changed()) return true;
    TMessageBoxRequest request;
    request.Kind = mtConfirmation;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text =
        FitMessageText((work.What ? work.What() : std::string("The editor")) + " has changes that are not saved. Save them?");
    request.Buttons = mbsYesNoCancel;
    // Without a user to answer, nothing is lost.
    request.Default = mrCancel;
    switch (ShowMessageBox(request)) {
    case mrYes: return work.Save && work.Save();
    case mrNo:
        if (work.Drop) work.Drop();
        return true;
    default: return false;
    }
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
    // A copy: a save may show or hide windows, but registers nothing.
    const std::vector<TUnsavedWork*> works = Registered();
    for (const TUnsavedWork* work : works) {
        if (scope == TWorkScope::Level && !work->OfTheLevel) continue;
        if (work->Window && work->Window->Visible() && !MayDropUnsavedWork(*work)) return false;
    }
    return true;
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
