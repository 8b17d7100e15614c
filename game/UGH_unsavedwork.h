// Work an editor holds that no file or game table has yet, and the questions asked before it is dropped.
// Every editor registers its work. Before an editor replaces its own work (another record, its window closed), the
// user is asked "<what> has changes that are not saved. Save them?": Yes saves it, No drops it, Cancel keeps
// everything as it was and stops what was about to happen. Before the game drops what several editors hold (quitting,
// a new game, a loaded game, play going on to another level, a death, the story's end), one question lists every work
// of the scope with changes, each named, with "Save all", "Drop all" and, where what was about to happen can wait,
// Cancel (about one work it is that work's question, its Cancel only where what was about to happen can wait); after
// a save that did not happen it comes again with "Mend". The work
// is the editor's, not its window's: a hidden or minimised window's work is asked about as a shown one's. No key
// drops work by itself: Esc cancels where there is Cancel and otherwise leaves the question waiting.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;

struct TUnsavedWork {
    // The window that shows the work: closing it asks.
    TForm* Window = nullptr;
    // Names the work for the question, from its first word: "The map \"The Flooded Cellar\" (startmap)".
    std::function<std::string()> What;
    // Whether the work differs from what was last read, saved or dropped.
    std::function<bool()> Changed;
    // Saves the work; false when it was not saved (a refused box, a cancelled dialog: the command said why).
    std::function<bool()> Save;
    // No: the work as it stands counts as unchanged from here (optional).
    std::function<void()> Drop{};
    // The work is part of the level (the map, a light slot, a free mesh, the monster list): a map read in its place
    // drops it too.
    bool OfTheLevel = false;
};

// A text cut to most characters: the middle of a longer one gives way to "...", so that its start and end stay (a
// name's start, the question after it).
std::string CutText(std::string_view text, std::size_t most);
// A message's or question's text as a box on the screen can show it: each line cut to what a few wrapped lines
// hold, and no more lines than the smallest screen has room for. A 20,000-character name in a question must not
// push its buttons off the screen.
std::string FitMessageText(std::string_view text);

// The question about one work, asked only when it has changes: true when the caller may go on (Yes and saved, or
// No), false on Cancel or a save that did not happen (a save that fails is told in its own words).
bool MayDropUnsavedWork(const TUnsavedWork& work);

// Registers the work while the registration lives, and makes closing its window ask first.
class TUnsavedWorkRegistration {
public:
    TUnsavedWorkRegistration() = default;
    explicit TUnsavedWorkRegistration(TUnsavedWork work) { Register(std::move(work)); }
    ~TUnsavedWorkRegistration();
    TUnsavedWorkRegistration(const TUnsavedWorkRegistration&) = delete;
    TUnsavedWorkRegistration& operator=(const TUnsavedWorkRegistration&) = delete;

    // Registers the work (once: an editor window does so as its controls are made).
    void Register(TUnsavedWork work);
    // The question about this work (MayDropUnsavedWork); true when nothing is registered.
    bool MayDrop() const;

private:
    std::unique_ptr<TUnsavedWork> FWork;
};

// The windows whose work is registered now, each once, in the order they registered: the editor windows.
std::vector<TForm*> UnsavedWorkWindows();
// The works registered now that have changes, each named as the question names it, in the order they registered.
std::vector<std::string> ChangedWork();

// Shows an editor window (to the front, as showing does) with the keyboard on the window itself, not on one of its
// boxes or lists: the keys the player goes on pressing, meant for the game, reach the window, which edits nothing
// by them. A window that opens is placed and made closable as an editor window first (PrepareEditorWindow).
void ShowEditorWindow(TForm& window);

// Which works a question asks about: all (the game quits, starts a new game, loads one), or those of the level (the
// map editor reads or makes another map, play replaces the level). A question about the level's works names the
// other works with changes as kept: they are not the level's, and stay as they are.
enum class TWorkScope { All, Level };
// Before the game drops what the editors hold: the one question about every registered work of the scope that has
// changes, whether its window is shown or not, listed in the order they registered. "Save all" saves each (a save
// may change another work, as a light slot set into the level changes the map: that one is saved too); "Drop all"
// drops each. A save that did not happen (it said why: a refused box, a file that cannot be written) brings the
// question again about the works not saved, with "Mend" as well, the default and Esc's answer: their windows come to
// the front to mend them there, and the caller does not go on. True when the caller may go on, false on Cancel or
// "Mend". While the questions are held (TWorkQuestionsHeld) there is none, and the caller does not go on, whether
// work has changes or not.
bool MayDropAllUnsavedWork(TWorkScope scope = TWorkScope::All);

// Whether play can stay on the level when the user says Cancel: an exit taken, a new game's start map, a level
// generated by a key can; a death and the story's end cannot (play goes on whatever the answer).
enum class TPlayWaits { Yes, No };
// Every path by which play replaces the level the editors show asks this first, before the level goes: the question
// about the level's work (MayDropAllUnsavedWork), with Cancel where play waits (false on Cancel: the level stays).
// Where play does not wait the first question has no Cancel ("Save all" saves as each work's own save does, a file
// chosen for a level without one; "Drop all" drops the work), and "Mend" after a save that did not happen puts the
// departure off: false, and game time stands still (GameTimeHeld) while a window of the work not saved is shown with
// its work changed; once it is saved there, dropped or its window closed, the caller goes on and asks again about
// what is still changed. A save that fails is told in its own words. While a question is held, false, asking
// nothing: where play does not wait, the caller goes on once the question is answered (GameTimeHeld).
bool MayPlayReplaceLevel(TPlayWaits waits);

// While one lives, no question about the work of several editors is asked (MayDropAllUnsavedWork,
// MayPlayReplaceLevel) and no path that asks it goes on where it can wait: one such question is open, or the load
// screen lets the window handle its messages while a level is read or built. A click or a key handled then must not
// ask about work that is being asked about or that the level being read replaces, nor start a second replacement of
// the level.
// The game's time stands still while one lives (GameTimeHeld); MayDropUnsavedWork holds too, while its question and
// its save run.
class TWorkQuestionsHeld {
public:
    TWorkQuestionsHeld();
    ~TWorkQuestionsHeld();
    TWorkQuestionsHeld(const TWorkQuestionsHeld&) = delete;
    TWorkQuestionsHeld& operator=(const TWorkQuestionsHeld&) = delete;
};

// A window of the game's own in which the player answers or edits something in front of play (the settings), for
// as long as the holder lives: while the window is shown, game time stands still (GameTimeHeld), as under a dialog,
// and the game's window acts on none of the player's keys and clicks (GameInputTakenByAWindow).
class TGameTimeHolder {
public:
    explicit TGameTimeHolder(TForm& window);
    ~TGameTimeHolder();
    TGameTimeHolder(const TGameTimeHolder&) = delete;
    TGameTimeHolder& operator=(const TGameTimeHolder&) = delete;

private:
    TForm& FWindow;
};

// The windows that hold game time while shown (TGameTimeHolder), in the order they were made.
std::vector<TForm*> GameTimeHoldingWindows();

// Whether such a window is shown, or an editor window whose work a departure waits for (MayPlayReplaceLevel's
// "Mend"): then a key or a click that reaches the game's window is the player's for that window, and the game does
// nothing with it. A key or a button pressed (forward) brings the window back to the front
// with the keyboard; a release does not, as the platform may send one to the window the keyboard left.
bool GameInputTakenByAWindow(bool forward);

// Whether the game's time stands still now: a TWorkQuestionsHeld lives, a dialog waits for its answer (an editor's
// message, a file dialog: DialogOpen), a window that holds game time is shown (TGameTimeHolder), or a departure waits
// for work to be mended (MayPlayReplaceLevel). No frame then
// moves a battle, a monster or a script, and no death comes due; one that came meanwhile goes on after the answer.
bool GameTimeHeld();
