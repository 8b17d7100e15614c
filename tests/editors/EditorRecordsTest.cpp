// Every editor window as the program opens it: the map editor and each window
// an entry of its Editors menu shows, found by clicking the entry. Each control
// of a window that shows or names a value, from the window's own components,
// must be in one of the window's record tables; every box of numbers or ids of
// those tables is then typed into as a user would (letters, a value outside its
// range, a valid prefix of such a value followed by a move to another record,
// an id that names no record) and saved: a message names the box, and no data
// file changes.
#include "AllEditorsFixture.h"

#include "UGH_editwork.h"

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

class EditorRecords : public AllEditorsFixture {
protected:
    void SetUp() override
    {
        AllEditorsFixture::SetUp();
        editor->FormShow(editor.get());
    }

    // Every file of the data folder with what any write changes: its inode (an atomic write puts a new file in the
    // old one's place), size and time of change. Reading the stamps, not the bytes, keeps the walk over every box
    // quick.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path))
            if (entry.is_regular_file()) {
                struct stat st {};
                if (::stat(entry.path().c_str(), &st) != 0) continue;
                files[entry.path().string()] = std::to_string(st.st_ino) + " " + std::to_string(st.st_size) + " " +
                                               std::to_string(st.st_mtim.tv_sec) + "." +
                                               std::to_string(st.st_mtim.tv_nsec);
            }
        return files;
    }
};

// The controls of a window that show or name a value: boxes, memos, ticks,
// lists.
bool ShowsValue(TComponent* component)
{
    return dynamic_cast<TEdit*>(component) || dynamic_cast<TMemo*>(component) ||
           dynamic_cast<TButtonControl*>(component) || dynamic_cast<TComboBox*>(component) ||
           dynamic_cast<TListBox*>(component);
}

// The record's first key moves to the next record; false when the record has
// none.
bool MoveToAnotherRecord(const TRecordPart& record)
{
    const std::vector<TBoundControl> keys = Keys(record);
    if (keys.empty()) return false;
    Choose(keys[0], 1, std::to_string(std::max(keys[0].Range.Lo, 0) + 1));
    return true;
}

// Whether the record's first key has a second record to move to.
bool HasAnotherRecord(const TRecordPart& record)
{
    const std::vector<TBoundControl> keys = Keys(record);
    if (keys.empty()) return false;
    if (const auto* list = dynamic_cast<const TListBox*>(keys[0].Control)) return list->Items()->Count() > 1;
    if (const auto* combo = dynamic_cast<const TComboBox*>(keys[0].Control)) return combo->Items()->Count() > 1;
    return keys[0].Whole;
}

// A text outside what the box takes.
std::string Outside(const TBoundControl& control)
{
    if (control.Reals) return std::to_string(control.Reals->Hi * 2 + 1);
    if (control.Range.Hi < INT32_MAX) return std::to_string(int64_t(control.Range.Hi) * 10 + 1);
    if (control.Range.Lo > INT32_MIN) return std::to_string(int64_t(control.Range.Lo) - 1);
    return "2147483648";
}

// Types the text a character at a time, as the user does.
void Type(TEdit& box, const std::string& text)
{
    box.SetText("");
    for (std::size_t n = 1; n <= text.size(); ++n) box.SetText(text.substr(0, n));
}

TEST_F(EditorRecords, EveryControlThatShowsAValueIsInARecordTableOfItsWindow)
{
    for (TForm* window : EditorWindows()) {
        std::set<TWinControl*> bound;
        for (const TBoundControl& control : BoundControls(*window)) bound.insert(control.Control);
        for (int i = 0; i < window->ComponentCount(); ++i) {
            TComponent* component = window->Components(i);
            if (!ShowsValue(component)) continue;
            const auto* control = dynamic_cast<TWinControl*>(component);
            EXPECT_TRUE(bound.contains(const_cast<TWinControl*>(control)))
                << window->Caption() << ": the control at (" << control->Left() << ", " << control->Top()
                << ") is in no record table";
        }
    }
}

// The windows walked in eight shares, so that each test stays short under load:
// window i in share i % 8.
class EditorRecordsShare : public EditorRecords, public testing::WithParamInterface<int> {
protected:
    std::vector<TForm*> Share()
    {
        std::vector<TForm*> share;
        const std::vector<TForm*> windows = EditorWindows();
        for (std::size_t i = 0; i < windows.size(); ++i)
            if (static_cast<int>(i % 8) == GetParam()) share.push_back(windows[i]);
        return share;
    }
};

INSTANTIATE_TEST_SUITE_P(Windows, EditorRecordsShare, testing::Range(0, 8));

// Every number and id box of every record, hidden ones too, in every mode of the editor's that its table names (a
// mode shows other fields in the boxes it shares, with their own ranges); a box that no mode shows fails the test.
TEST_P(EditorRecordsShare, EveryNumberAndIdBoxRefusesWhatItDoesNotTakeAndWritesNothing)
{
    for (TForm* window : Share())
        for (TEditorWork* work : EditorWorks(*window))
            for (TRecordPart* record : work->Records()) {
                ShowFirstRecord(*record);
                // No box may write a file: the files are compared with these after each box's presses (a write
                // is never undone, so once a box suffices).
                const auto files = Files();
                std::vector<TWinControl*> modes;
                for (const TBoundControl& control : record->Controls())
                    if (control.Role == TBoundRole::Mode) modes.push_back(control.Control);
                if (modes.empty()) modes.push_back(nullptr); // the one mode the editor has
                std::set<TEdit*> boxes, tried;
                for (TWinControl* mode : modes) {
                    if (mode) mode->OnClick(mode);
                    const std::string modeName =
                        mode ? " (mode " + std::to_string(std::find(modes.begin(), modes.end(), mode) - modes.begin()) + ")"
                             : "";
                    // The table read again: the ranges of the boxes a mode shares are the mode's.
                    for (const TBoundControl& control : record->Controls()) {
                        auto* box = dynamic_cast<TEdit*>(control.Control);
                        if (!box || !(control.Whole || control.Reals)) continue;
                        boxes.insert(box);
                        if (!control.Shown) continue; // another mode's field
                        tried.insert(box);
                        SCOPED_TRACE(window->Caption() + ": " + control.Caption + modeName);
                        const std::string kept = box->Text();
                        // A key's text is refused by its load, a field's by the save.
                        const auto press = [&] {
                            messages.clear();
                            if (control.Role == TBoundRole::Key) {
                                if (control.Load && control.Load->OnClick) control.Load->OnClick(control.Load);
                            } else {
                                EXPECT_FALSE(work->SaveChanged());
                            }
                            ASSERT_FALSE(messages.empty());
                            EXPECT_THAT(messages.front(), testing::StartsWith(control.Caption + ": "));
                        };
                        std::vector<std::string> refused{"abc", Outside(control)};
                        if (control.Kind)
                            for (int32_t id = control.Range.Hi; id >= std::max(control.Range.Lo, 0); --id)
                                if (!GameReadsRecord(*control.Kind, id)) {
                                    refused.push_back(std::to_string(id));
                                    break;
                                }
                        for (const std::string& text : refused) {
                            SCOPED_TRACE(text);
                            Type(*box, text);
                            press();
                        }
                        // A valid prefix of a value outside the range, and a move to another
                        // record: Yes to the question saves, which the box refuses; the
                        // record stays.
                        if (control.Role == TBoundRole::Field && HasAnotherRecord(*record)) {
                            const std::string outside = Outside(control);
                            Type(*box, outside);
                            messages.clear();
                            answers = {mrYes};
                            MoveToAnotherRecord(*record);
                            ASSERT_GE(messages.size(), 2u);
                            EXPECT_THAT(messages[0], testing::HasSubstr("has changes that are not saved"));
                            EXPECT_THAT(messages[1], testing::StartsWith(control.Caption + ": "));
                            EXPECT_EQ(box->Text(), outside);
                        }
                        EXPECT_EQ(Files(), files) << "a file was written";
                        answers.clear();
                        box->SetText(kept);
                        work->Drop();
                    }
                }
                EXPECT_EQ(tried, boxes) << window->Caption() << ": a box that no mode of the editor shows";
            }
}

// The game saved now: the files of the set the marker names, by their names, with their bytes.
std::map<std::string, std::string> SavedGame(TForm1& game)
{
    game.SaveGame();
    const std::filesystem::path saves = GamePath("\\saves");
    std::ifstream marker(saves / "current.txt");
    std::string set;
    std::getline(marker, set);
    if (!set.empty() && set.back() == '\r') set.pop_back();
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(saves / set)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] = {std::istreambuf_iterator<char>(in), {}};
    }
    return files;
}

// Whether a record has a field (not only keys, settings and views).
bool HasField(const TRecordPart& record)
{
    const std::vector<TBoundControl> controls = record.Controls();
    return std::any_of(controls.begin(), controls.end(),
                       [](const TBoundControl& control) { return control.Role == TBoundRole::Field; });
}

// Every record of every window, some field of it changed: every path that would drop the change asks, and Cancel keeps
// it; No puts the stored record back; Yes saves it where the program keeps it: into its files (a record of the level
// with the map's save after it), or, for what the running game holds, into the game saved next; and read again, the
// record shows the change.
TEST_P(EditorRecordsShare, EveryPathThatReplacesAnEditedRecordAsksAndNoPutsTheStoredRecordBack)
{
    const std::string unsaved = " has changes that are not saved. Save them?";
    ingame = true;
    mmmode = false;
    for (TForm* window : Share())
        for (TEditorWork* work : EditorWorks(*window))
            for (TRecordPart* record : work->Records()) {
                if (!HasField(*record)) continue;
                window->Show();
                ShowFirstRecord(*record);
                std::optional<TFieldChange> change = ChangeSomeField(*record);
                ASSERT_TRUE(change) << window->Caption() << ": a record with no field this walk can change";
                SCOPED_TRACE(window->Caption() + ": " + change->Caption);
                ASSERT_TRUE(work->Changed());

                std::vector<TWorkTrigger> triggers = PathsThatReplaceTheWork(*window);
                // Work on the level is asked about before another level or map replaces it: the exit, and the
                // map editor's new, opened and generated maps.
                if (work->OfTheLevel()) {
                    triggers.push_back({"a level change by an exit", [this] { main->ChangeLevelNormally(); }});
                    triggers.push_back({"a new map", [this] { editor->New1->Click(); }});
                    triggers.push_back({"another map", [this] { editor->Open1->Click(); }});
                    triggers.push_back({"a random map", [this] { editor->Random1->Click(); }});
                }
                if (HasAnotherRecord(*record))
                    triggers.push_back({"another record", [record] { MoveToAnotherRecord(*record); }});
                // Cancel (no answer queued: the question's default) keeps the edit and the window.
                for (const TWorkTrigger& t : triggers) {
                    SCOPED_TRACE(t.Name);
                    messages.clear();
                    answers.clear();
                    t.Run();
                    ASSERT_FALSE(messages.empty());
                    EXPECT_THAT(messages.back(), testing::EndsWith(unsaved));
                    EXPECT_TRUE(change->Shows());
                    EXPECT_TRUE(window->Visible());
                }
                // No: the window closes, and shown again it shows the record as stored.
                answers = {mrNo};
                window->Close();
                EXPECT_FALSE(window->Visible());
                window->Show();
                EXPECT_FALSE(change->Shows());
                EXPECT_FALSE(work->Changed());

                // Yes saves: the record as edited is the stored one, and the program keeps it: in a file (a record of
                // the level once the map is saved), or in what the running game holds, which its next save writes.
                change = ChangeSomeField(*record);
                ASSERT_TRUE(change);
                const auto saved = work->OfTheLevel() ? std::map<std::string, std::string>{} : SavedGame(*main);
                const auto files = Files();
                answers = {mrYes};
                messages.clear();
                window->Close();
                EXPECT_FALSE(window->Visible()) << testing::PrintToString(messages);
                EXPECT_FALSE(work->Changed());
                if (work->OfTheLevel()) {
                    for (TEditorWork* mapWork : EditorWorks(*editor)) {
                        EXPECT_TRUE(mapWork->SaveChanged());
                    }
                }
                answers.clear();
                const bool inFile = Files() != files;
                EXPECT_TRUE(inFile || !work->OfTheLevel()) << "Yes wrote nothing into the map's files";
                if (!inFile && SavedGame(*main) == saved) {
                    // Neither in a file nor in the game: a setting of the running program (the map editor's refresh
                    // rate), which the window, shown anew, reads from where it acts.
                    window->Hide();
                    window->Show();
                    EXPECT_TRUE(change->Shows()) << "Yes saved the record neither into a file nor into the game";
                }
                // Read again, the record shows the change.
                window->Show();
                ShowFirstRecord(*record);
                EXPECT_TRUE(change->Shows());
                record->Drop();
            }
}

} // namespace
