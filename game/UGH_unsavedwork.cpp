#include "UGH_unsavedwork.h"

#include "UGH_levelplay.h"

#include "UGH_editorwindow.h"
#include "Dialogs.h"
#include "Forms.h"
#include "SysUtils.h"
#include "TextEncoding.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>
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

// A box about unsaved work, its text fitted to the screen; without a user to answer, the default is taken.
TModalResult AskAboutWork(const std::string& text, TMsgDlgButtons buttons, TModalResult byDefault,
                          std::vector<std::pair<TModalResult, std::string>> captions = {},
                          TMsgDlgType kind = mtConfirmation)
{
    TMessageBoxRequest request;
    request.Kind = kind;
    request.Caption = Application ? Application->Title() : std::string();
    request.Text = FitMessageText(text);
    request.Buttons = buttons;
    request.Default = byDefault;
    request.Captions = std::move(captions);
    return ShowMessageBox(request);
}

std::string WhatOf(const TUnsavedWork& work) { return work.What ? work.What() : std::string("The editor"); }

bool HasChanges(const TUnsavedWork& work) { return work.Changed && work.Changed(); }

// The work's save: true when it saved. A save that raises (a file that cannot be written, a name it refuses) is
// told in its own words and counts as not saved, so that the question goes on from there; an abort was the user's
// own and is not told again.
bool SaveWork(const TUnsavedWork& work)
{
    if (!work.Save) return false;
    try {
        return work.Save();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        AskAboutWork(WhatOf(work) + " was not saved: " + e.what(), mbsOK, mrOk, {}, mtError);
    }
    return false;
}

void DropWork(const TUnsavedWork& work)
{
    if (work.Drop) work.Drop();
}

// The registered works of the scope that have changes, in the order they registered.
std::vector<const TUnsavedWork*> ChangedWorks(TWorkScope scope)
{
    std::vector<const TUnsavedWork*> changed;
    for (TUnsavedWork* work : Registered())
        if ((scope == TWorkScope::All || work->OfTheLevel) && HasChanges(*work)) changed.push_back(work);
    return changed;
}

// "Save all": every changed work of the scope saved, in the order they registered, and again while a save leaves
// another work changed (a light slot set into the level changes the map, which is then saved too), as many rounds as
// there are works at most. A work whose save did not happen (a file dialog cancelled, a box refused: the save said
// why) is not tried again here. True when no work of the scope has changes.
bool SaveAll(TWorkScope scope)
{
    std::vector<const TUnsavedWork*> failed;
    for (std::size_t round = 0; round <= Registered().size(); ++round) {
        bool saved = false;
        // A copy: a save may show or hide windows, but registers nothing.
        for (const TUnsavedWork* work : ChangedWorks(scope)) {
            if (std::find(failed.begin(), failed.end(), work) != failed.end() || !HasChanges(*work)) continue;
            if (SaveWork(*work)) saved = true;
            else failed.push_back(work);
        }
        if (!saved) break;
    }
    return ChangedWorks(scope).empty();
}

// The holds that live now (TWorkQuestionsHeld).
int vHolds = 0;

// The question's text about works with changes: one is named in a sentence, as its own editor asks; several are
// listed, a line each. again: after a save that did not happen.
// played: the level comes from a saved game, which holds the state of play.
std::string QuestionAbout(const std::vector<const TUnsavedWork*>& works, bool again, bool canWait, bool played = false)
{
    const std::string playedNote =
        played ? "\nThe level comes from a saved game: saving writes it as play left it (monsters fought, doors and "
                 "chests opened, events spent) as its design."
               : "";
    if (works.size() == 1)
        return WhatOf(*works[0]) + (again ? " was not saved. " : " has changes that are not saved. ") +
               (canWait ? "Save them?" : "Play leaves the level: save them now?") + playedNote;
    std::string text = again ? "These were not saved:" : "These have changes that are not saved:";
    for (const TUnsavedWork* work : works) text += "\n- " + WhatOf(*work);
    return text + (canWait ? "\nSave all, drop all, or cancel?" : "\nPlay leaves the level: save all, or drop all?") +
           playedNote;
}

// The one question about every changed work of the scope. Where play waits there is Cancel, the default; where it
// does not, saving is, also when the question comes again after a save that did not happen: no key drops work but
// "Drop all"'s own.
bool AskAboutAll(TWorkScope scope, TPlayWaits waits)
{
    const bool canWait = waits == TPlayWaits::Yes;
    // A question already open, or the load screen drawn while a level is read or built: a path reached meanwhile (a
    // click or a key handled then) would ask about work that is being asked about or replaced, or replace the level
    // half replaced. It does not go on now; where play cannot wait, it goes on once the question is answered.
    if (vHolds > 0) return false;
    std::vector<const TUnsavedWork*> works = ChangedWorks(scope);
    if (works.empty()) return true;
    // The question, its saves and its drops hold the others.
    const TWorkQuestionsHeld held;
    // Where play leaves a saved game's level, this one question also says what saving it means, which the map's
    // save would ask after it.
    const bool played = !canWait && LevelFromSavedGame();
    for (bool again = false;; again = true) {
        std::vector<std::pair<TModalResult, std::string>> captions;
        if (works.size() > 1) captions = {{mrYes, "Save all"}, {mrNo, "Drop all"}};
        const TModalResult answer =
            AskAboutWork(QuestionAbout(works, again, canWait, played), canWait ? mbsYesNoCancel : mbsYesNo,
                         canWait ? mrCancel : mrYes, std::move(captions));
        if (answer == mrNo) {
            for (const TUnsavedWork* work : ChangedWorks(scope)) DropWork(*work);
            return true;
        }
        if (answer != mrYes) return false;
        if (played) TakeSavedGameLevelAsDesign();
        if (SaveAll(scope)) return true;
        // Where play waits, a save that did not happen stops what was about to happen, as Cancel does: the save said
        // why, and every work is there to be mended. Where it does not, the works not saved are asked about again.
        if (canWait) return false;
        works = ChangedWorks(scope);
    }
}

} // namespace

bool MayDropUnsavedWork(const TUnsavedWork& work)
{
    if (!HasChanges(work)) return true;
    // Its question and its save hold the questions about several works, as theirs do.
    const TWorkQuestionsHeld held;
    switch (AskAboutWork(QuestionAbout({&work}, false, true), mbsYesNoCancel, mrCancel)) {
    case mrYes: return SaveWork(work);
    case mrNo:
        DropWork(work);
        return true;
    default: return false;
    }
}

bool MayPlayReplaceLevel(TPlayWaits waits) { return AskAboutAll(TWorkScope::Level, waits); }

TWorkQuestionsHeld::TWorkQuestionsHeld() { ++vHolds; }

namespace {

// The windows that hold game time while shown.
std::vector<TForm*>& TimeHoldingWindows()
{
    static std::vector<TForm*> windows;
    return windows;
}

TForm* ShownTimeHoldingWindow()
{
    for (TForm* window : TimeHoldingWindows())
        if (window->Visible()) return window;
    return nullptr;
}

} // namespace

TGameTimeHolder::TGameTimeHolder(TForm& window) : FWindow(window) { TimeHoldingWindows().push_back(&window); }

TGameTimeHolder::~TGameTimeHolder() { std::erase(TimeHoldingWindows(), &FWindow); }

std::vector<TForm*> GameTimeHoldingWindows() { return TimeHoldingWindows(); }

bool GameInputTakenByAWindow(bool forward)
{
    TForm* window = ShownTimeHoldingWindow();
    // Shown again: to the front, with the keyboard.
    if (window && forward) window->Show();
    return window != nullptr;
}

bool GameTimeHeld() { return vHolds > 0 || DialogOpen() || ShownTimeHoldingWindow(); }

TWorkQuestionsHeld::~TWorkQuestionsHeld() { --vHolds; }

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

bool MayDropAllUnsavedWork(TWorkScope scope) { return AskAboutAll(scope, TPlayWaits::Yes); }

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
    PrepareEditorWindow(window);
    window.Show();
    window.SetActiveControl(nullptr);
}
