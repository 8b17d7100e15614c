// Work an editor window holds that no file or game table has yet, and the one question asked before it is dropped.
// Every editor registers its work; before an editor replaces it (another record, the window closed) or the game drops
// it (quitting, a new game, a loaded game, play going on to another level), the user is asked "<what> has changes
// that are not saved. Save them?": Yes saves it, No drops it, Cancel keeps everything as it was and stops what was
// about to happen. Where play replaces the level without waiting for an answer (a death, the story's end), the
// level's work is set apart with the map it came from and asked about when an editor is next used.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TForm;

// Work set apart from its window: the save that writes what was taken into the files it came from (false when it was
// not saved: the save said why), and the files it writes over whole (full names). A save of those files made after
// the work was set apart is newer than it: the question about the work says so before Yes writes over it.
struct TSetApartSave {
    std::function<bool()> Save;
    std::vector<std::string> Files;
    explicit operator bool() const { return static_cast<bool>(Save); }
};

struct TUnsavedWork {
    // The window that holds the work: the game asks about it only while it is shown, and closing it asks.
    TForm* Window = nullptr;
    // Names the work for the question, from its first word: "The map \"The Flooded Cellar\" (startmap)".
    std::function<std::string()> What;
    // Whether the work differs from what was last read, saved or dropped.
    std::function<bool()> Changed;
    // Saves the work; false when it was not saved (a refused box, a cancelled dialog: the command said why).
    std::function<bool()> Save;
    // No: the work as it stands counts as unchanged from here (optional).
    std::function<void()> Drop;
    // The work is part of the level (a light slot, a free mesh, the monster list): a map read in its place drops
    // it too.
    bool OfTheLevel = false;
    // Play replaces the level without waiting for an answer: the work of the level as it stands, taken out of the
    // window, which goes on to show the new level. Work beside the level's tables (a light slot's boxes) goes into
    // the old level and gives no save; work written to files gives the save that writes what was taken into the
    // files of the map it came from, made when the user says Yes later. Without it, the question is asked at once
    // (Yes or No: play goes on either way).
    std::function<TSetApartSave()> SetApart;
    // The work is the level itself (the map): set apart after the other works of the level went into it.
    bool HoldsTheLevel = false;
};

// A text cut to most characters: the middle of a longer one gives way to "...", so that its start and end stay (a
// name's start, the question after it).
std::string CutText(std::string_view text, std::size_t most);
// A message's or question's text as a box on the screen can show it: each line cut to what a few wrapped lines
// hold, and no more lines than the smallest screen has room for. A 20,000-character name in a question must not
// push its buttons off the screen.
std::string FitMessageText(std::string_view text);

// The question about one work, asked only when it has changes: true when the caller may go on (Yes and saved, or
// No), false on Cancel or a save that did not happen.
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

// Shows an editor window (to the front, as showing does) with the keyboard on the window itself, not on one of its
// boxes or lists: the keys the player goes on pressing, meant for the game, reach the window, which edits nothing
// by them.
void ShowEditorWindow(TForm& window);

// Which works a round of questions asks about: all (the game quits, starts a new game, loads one), or those of the
// level (the map editor reads or makes another map).
enum class TWorkScope { All, Level };
// Before the game drops what the editors hold: the question about the work set apart by play, then about every shown
// window's work of the scope that has changes, in the order they registered; false at the first Cancel, the rest not
// asked (for the scope of all, work set apart and kept by Cancel stops it too: quitting would lose it).
bool MayDropAllUnsavedWork(TWorkScope scope = TWorkScope::All);

// Whether play waits for the answer before it replaces the level: an exit taken, a new game's start map, a level
// generated by a key wait (Cancel stays); a death and the story's end do not (play goes on whatever the answer).
enum class TPlayWaits { Yes, No };
// Every path by which play replaces the level the editors show asks this first. Where play waits, the question about
// the level's work (false on Cancel: the level stays); where it does not, the changed work of the level is set apart
// (TUnsavedWork::SetApart) and asked about when an editor is next used; true.
bool MayPlayReplaceLevel(TPlayWaits waits);
// The question about each work set apart by play, oldest first: Yes saves it into the map it came from, No drops it,
// Cancel (the answer without a user) keeps it apart and asks no more now. Asked as an editor window is shown and
// before any other question about unsaved work. When one of its files was saved since it was set apart (the map
// edited and saved again), the question names the file and says that Yes writes the older work over that save.
void AskAboutWorkSetApart();
// What each work set apart and not yet answered is (the question's names), oldest first.
std::vector<std::string> WorkSetApart();
