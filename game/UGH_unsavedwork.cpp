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

// The windows whose work a departure that cannot wait (a death, the story's end) waits for, after the answer "Mend"
// to a save that did not happen: held while one of them is shown with its work still changed.
std::vector<TForm*> vMending;

// The first window that a departure waits for, shown with changes (vMending); null when there is none.
TForm* MendingWindow()
{
    if (vMending.empty()) return nullptr;
    for (const TUnsavedWork* work : Registered())
        if (work->Window && std::find(vMending.begin(), vMending.end(), work->Window) != vMending.end() &&
            work->Window->Visible() && HasChanges(*work))
            return work->Window;
    return nullptr;
}

// The works with changes that are not the level's, where the question is about the level's: it keeps them.
std::vector<const TUnsavedWork*> KeptWorks(TWorkScope scope)
{
    std::vector<const TUnsavedWork*> kept;
    if (scope == TWorkScope::Level)
        for (const TUnsavedWork* work : ChangedWorks(TWorkScope::All))
            if (!work->OfTheLevel) kept.push_back(work);
    return kept;
}

// The question's text about works with changes: one is named in a sentence, as its own editor asks; several are
// listed, a line each. again: after a save that did not happen, when the question offers to mend the work.
// played: the level comes from a saved game, which holds the state of play. kept: works with changes that the
// question leaves as they are (they are not the level's).
std::string QuestionAbout(const std::vector<const TUnsavedWork*>& works, bool again, bool canWait, bool played = false,
                          const std::vector<const TUnsavedWork*>& kept = {})
{
    const std::string playedNote =
        played ? "\nThe level comes from a saved game: saving writes it as play left it (monsters fought, doors and "
                 "chests opened, events spent) as its design."
               : "";
    std::string keptNote;
    if (!kept.empty()) {
        keptNote = "\nNot the level's, kept as they are:";
        for (const TUnsavedWork* work : kept) keptNote += "\n- " + WhatOf(*work);
    }
    const bool one = works.size() == 1;
    const std::string leaves = canWait ? "" : "Play leaves the level: ";
    std::string asked;
    if (again)
        asked = leaves + (canWait ? "M" : "m") + (one ? "end it in its editor" : "end them in their editors") +
                (canWait ? "" : one ? " (play waits until it is saved or its editor closed)"
                                    : " (play waits until they are saved or their editors closed)") +
                (one ? ", save it again, or drop it?" : ", save all again, or drop all?");
    else if (one)
        asked = canWait ? "Save them?" : leaves + "save them now?";
    else
        asked = canWait ? "Save all, drop all, or cancel?" : leaves + "save all, or drop all?";
    if (one)
        return WhatOf(*works[0]) + (again ? " was not saved. " : " has changes that are not saved. ") + asked +
               keptNote + playedNote;
    std::string text = again ? "These were not saved:" : "These have changes that are not saved:";
    for (const TUnsavedWork* work : works) text += "\n- " + WhatOf(*work);
    return text + keptNote + "\n" + asked + playedNote;
}

// "Mend": the windows of the works not saved come to the front, where their refused boxes are marked; a departure
// that cannot wait waits while one of them is shown with its work changed.
void MendWorks(const std::vector<const TUnsavedWork*>& works, bool canWait)
{
    for (auto work = works.rbegin(); work != works.rend(); ++work) {
        TForm* window = (*work)->Window;
        // A hidden editor shown again reads its work anew: it is left hidden, its work kept.
        if (!window || !window->Visible()) continue;
        PrepareEditorWindow(*window);
        window->Show();
        if (!canWait) vMending.push_back(window);
    }
}

// The one question about every changed work of the scope. Where play waits there is Cancel, the default; where it
// does not, saving is. After a save that did not happen the question comes again about the works not saved, with
// "Mend" as well, the default and Esc's answer: no key drops work but "Drop all"'s own, and "Drop all" is never the
// only way on from a value the designer can mend.
bool AskAboutAll(TWorkScope scope, TPlayWaits waits)
{
    const bool canWait = waits == TPlayWaits::Yes;
    // A question already open, or the load screen drawn while a level is read or built: a path reached meanwhile (a
    // click or a key handled then) would ask about work that is being asked about or replaced, or replace the level
    // half replaced. It does not go on now; where play cannot wait, it goes on once the question is answered.
    if (vHolds > 0) return false;
    // Asked anew, the question ends the mending an earlier one waited for.
    vMending.clear();
    std::vector<const TUnsavedWork*> works = ChangedWorks(scope);
    if (works.empty()) return true;
    // The question, its saves and its drops hold the others.
    const TWorkQuestionsHeld held;
    // Where play leaves a saved game's level, this one question also says what saving it means, which the map's
    // save would ask after it.
    const bool played = !canWait && LevelFromSavedGame();
    for (bool again = false;; again = true) {
        const bool one = works.size() == 1;
        std::vector<std::pair<TModalResult, std::string>> captions;
        if (again)
            captions = {{mrYes, one ? "Save" : "Save all"}, {mrNo, one ? "Drop" : "Drop all"}, {mrCancel, "Mend"}};
        else if (!one)
            captions = {{mrYes, "Save all"}, {mrNo, "Drop all"}};
        const bool cancel = canWait || again;
        const TModalResult answer =
            AskAboutWork(QuestionAbout(works, again, canWait, played, KeptWorks(scope)),
                         cancel ? mbsYesNoCancel : mbsYesNo, cancel ? mrCancel : mrYes, std::move(captions));
        if (answer == mrNo) {
            for (const TUnsavedWork* work : ChangedWorks(scope)) DropWork(*work);
            return true;
        }
        if (answer != mrYes) {
            if (again) MendWorks(works, canWait);
            return false;
        }
        if (played) TakeSavedGameLevelAsDesign();
        if (SaveAll(scope)) return true;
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

// A window shown that holds game time: the game's own (TGameTimeHolder), or one whose work a departure waits for.
TForm* ShownTimeHoldingWindow()
{
    for (TForm* window : TimeHoldingWindows())
        if (window->Visible()) return window;
    return MendingWindow();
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

std::vector<std::string> ChangedWork()
{
    std::vector<std::string> changed;
    for (const TUnsavedWork* work : Registered())
        if (work->Changed()) changed.push_back(work->What());
    return changed;
}

void ShowEditorWindow(TForm& window)
{
    PrepareEditorWindow(window);
    window.Show();
    window.SetActiveControl(nullptr);
}
