// Work an editor window holds that no file or game table has yet, and the one question asked before it is dropped.
// Every editor registers its work; before an editor replaces it (another record, the window closed) or the game drops
// it (quitting, a new game, a loaded game), the user is asked "<what> has changes that are not saved. Save them?":
// Yes saves it, No drops it, Cancel keeps everything as it was and stops what was about to happen.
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
// Before the game drops what the editors hold: the question about every shown window's work of the scope that has
// changes, in the order they registered; false at the first Cancel, the rest not asked.
bool MayDropAllUnsavedWork(TWorkScope scope = TWorkScope::All);
