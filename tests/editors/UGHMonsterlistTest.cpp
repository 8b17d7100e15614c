// The monster list: empty until read, ticks from the level's list, "sel all" and "clr all", a click on a line,
// and saving the level's list; as an editor window, opened clear of a menu bar and closed by Esc or its own close
// button, asking about its ticks.
#include "UGHMonsterlist.h"

#include "UGH_data.h"
#include "UGH_editorwindow.h"
#include "UGH_tables.h"
#include "UGH_unsavedwork.h"

#include "Components.h"
#include "Dialogs.h"
#include "ContentEditorFixture.h"
#include "Menus.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class MonsterList : public ContentEditorFixture {
protected:
    int Ticked() const
    {
        int ticked = 0;
        for (int i = 0; i < form->CheckListBox1->Items()->Count(); ++i) ticked += form->CheckListBox1->Checked(i);
        return ticked;
    }

    std::unique_ptr<TForm13, TFreeDeleter> form{new TForm13(nullptr)};
};

TEST_F(MonsterList, ReadTicksTheLevelsMonsters)
{
    mapid = "cave";
    monsters[2].name = "Bat";
    std::vector<std::string> flags(101, "0");
    flags[2] = flags[40] = "-1";
    WriteLines("levels/cave/monsterlist.txt", flags);
    EXPECT_EQ(form->CheckListBox1->Items()->Count(), 0);
    form->Button1->Click();
    TStrings& lines = *form->CheckListBox1->Items();
    ASSERT_EQ(lines.Count(), 101);
    EXPECT_EQ(lines.Get(2), "2) Bat");
    EXPECT_EQ(lines.Get(3), "3");
    EXPECT_TRUE(form->CheckListBox1->Checked(2));
    EXPECT_TRUE(form->CheckListBox1->Checked(40));
    EXPECT_EQ(Ticked(), 2);
    EXPECT_TRUE(mapmonsters[40]);
    EXPECT_FALSE(mapmonsters[41]);
}

TEST_F(MonsterList, SelectAllClearAllAndClicks)
{
    mapid = "cave";
    form->Button4->Click();
    EXPECT_EQ(form->CheckListBox1->Items()->Count(), 101);
    EXPECT_EQ(Ticked(), 0);
    form->Button3->Click();
    EXPECT_EQ(form->CheckListBox1->Items()->Count(), 101);
    EXPECT_EQ(Ticked(), 101);
    for (bool allowed : mapmonsters) EXPECT_TRUE(allowed);

    // A line unticked by the user changes that monster in the running level at once.
    form->CheckListBox1->SetChecked(7, false);
    form->CheckListBox1ClickCheck(form->CheckListBox1);
    EXPECT_FALSE(mapmonsters[7]);
    EXPECT_TRUE(mapmonsters[6]);
    EXPECT_TRUE(mapmonsters[8]);

    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/cave/monsterlist.txt."});
    const std::vector<std::string> saved = ReadLines("levels/cave/monsterlist.txt");
    ASSERT_EQ(saved.size(), 101u);
    EXPECT_EQ(saved[6], "-1");
    EXPECT_EQ(saved[7], "0");
}

// A generated level has no map id yet: the question names its list as the map editor names such a map, never with
// an empty id ("map  has").
TEST_F(MonsterList, TheQuestionAboutAGeneratedLevelsListNamesTheNewMap)
{
    mapid.clear();
    form->Show();
    form->CheckListBox1->SetChecked(5, !form->CheckListBox1->Checked(5));
    form->CheckListBox1ClickCheck(form->CheckListBox1);
    answers = {mrNo};
    form->Close();
    EXPECT_EQ(messages,
              std::vector<std::string>{"The monster list of the new map has changes that are not saved. Save them?"});
}

// Ticks changed and not saved: the question names the map's list; No puts the list as read back into the ticks and
// into the running level's random encounters, and the file keeps its bytes.
TEST_F(MonsterList, NoPutsTheStoredListBackIntoTheLevel)
{
    mapid = "cave";
    std::vector<std::string> flags(101, "0");
    flags[2] = "-1";
    WriteLines("levels/cave/monsterlist.txt", flags);
    form->Show();
    form->Button1->Click();
    form->CheckListBox1->SetChecked(2, false);
    form->CheckListBox1->SetChecked(5, true);
    form->CheckListBox1ClickCheck(form->CheckListBox1);
    ASSERT_TRUE(mapmonsters[5]);
    answers = {mrNo};
    form->Close();
    EXPECT_EQ(messages, std::vector<std::string>{"The monster list of map cave has changes that are not saved. Save them?"});
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(mapmonsters[2]);
    EXPECT_FALSE(mapmonsters[5]);
    EXPECT_TRUE(form->CheckListBox1->Checked(2));
    EXPECT_FALSE(form->CheckListBox1->Checked(5));
    EXPECT_EQ(ReadLines("levels/cave/monsterlist.txt"), flags);
}

// A map without an id (a generated or cleared one) has no folder for its list: Save asks for an id and writes
// nothing, in the levels folder or elsewhere, until it has one; a refused id is named. The id given becomes the
// map's, and the list goes into its folder.
TEST_F(MonsterList, SavingForAMapWithoutAnIdAsksForOne)
{
    mapid = "";
    mapmonsters.Fill(false);
    mapmonsters[3] = true;
    std::vector<std::string> prompts;
    std::optional<std::string> answer;
    SetInputQueryHook([&](const TInputQueryRequest& request, std::string& typed) {
        prompts.push_back(request.Prompt);
        if (answer) typed = *answer;
        return answer.has_value();
    });
    const auto written = [this] {
        std::vector<std::string> files;
        if (std::filesystem::exists(folder.path))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path))
                if (entry.is_regular_file()) files.push_back(entry.path().string());
        return files;
    };
    form->Button2->Click();
    EXPECT_EQ(prompts.size(), 1u);
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(messages.empty());

    answer = "../up";
    form->Button2->Click();
    EXPECT_TRUE(written().empty());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("\"../up\""), std::string::npos) << messages[0];
    EXPECT_EQ(mapid, "");

    answer = "bog";
    form->Button2->Click();
    SetInputQueryHook(nullptr);
    EXPECT_EQ(mapid, "bog");
    EXPECT_EQ(written(), std::vector<std::string>{(folder.path / "levels" / "bog" / "monsterlist.txt").string()});
    EXPECT_EQ(ReadLines("levels/bog/monsterlist.txt").at(3), "-1");
    EXPECT_EQ(ReadLines("levels/bog/monsterlist.txt").at(4), "0");
    EXPECT_EQ(messages.back(), "Saved levels/bog/monsterlist.txt.");
    EXPECT_EQ(prompts.size(), 3u);
}

// Opened beside a window with a menu bar at the list's own designed place (the screen's corner), the list opens
// below the bar, frame and all, and leaves the bar's whole width free.
TEST_F(MonsterList, OpensBelowTheMenuBarOfAWindowShown)
{
    std::unique_ptr<TForm, TFreeDeleter> editor{new TForm(Application)};
    auto* menu = new TMainMenu(editor.get());
    auto* file = new TMenuItem(menu);
    file->SetCaption("File");
    menu->Items()->Add(file);
    editor->SetMenu(menu);
    editor->SetBounds(0, 0, 600, 400);
    editor->Show();
    Application->ProcessMessages(); // laid out, its bar as tall as it shows
    ASSERT_EQ(form->Left(), 0);
    ASSERT_EQ(form->Top(), 0);
    ShowEditorWindow(*form);
    const int32_t barBottom = editor->ClientOrigin().Y;
    ASSERT_GT(barBottom, 0);
    EXPECT_GE(form->Top(), barBottom);
    form->Hide();
    editor->Hide();
}

// Ticks changed, the list closes by Esc let go in it and by its own Close button (no window manager draws one where
// the tests run): Cancel to the question keeps it open with its ticks, No closes it with the level's list back.
TEST_F(MonsterList, ClosesByEscAndByItsCloseButtonAskingAboutItsTicks)
{
    ASSERT_FALSE(WindowManagerRuns());
    mapid = "cave";
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"Esc",
         [this] {
             for (const uint32_t message : {WM_KEYDOWN, WM_KEYUP})
                 ASSERT_TRUE(PostMessage(form->Handle(), message, VK_ESCAPE, 0));
             Application->ProcessMessages();
         }},
        {"the Close button", [this] {
             TButton* close = nullptr;
             for (int i = 0; i < form->ComponentCount(); ++i)
                 if (auto* button = dynamic_cast<TButton*>(form->Components(i));
                     button && button->Caption() == cEditorCloseCaption)
                     close = button;
             ASSERT_NE(close, nullptr);
             ASSERT_TRUE(close->Showing());
             // Below the list, inside the window.
             EXPECT_GE(close->ClientOrigin().Y, form->CheckListBox1->ClientOrigin().Y + form->CheckListBox1->Height());
             EXPECT_LE(close->ClientOrigin().Y + close->Height(), form->ClientOrigin().Y + form->ClientHeight());
             close->Click();
         }}};
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        ShowEditorWindow(*form);
        form->CheckListBox1->SetChecked(4, !form->CheckListBox1->Checked(4));
        const bool ticked = form->CheckListBox1->Checked(4);
        for (const TModalResult answer : {mrCancel, mrNo}) {
            messages.clear();
            answers = {answer};
            close();
            EXPECT_EQ(messages,
                      std::vector<std::string>{"The monster list of map cave has changes that are not saved. Save them?"});
            EXPECT_EQ(form->Visible(), answer == mrCancel);
            EXPECT_EQ(form->CheckListBox1->Checked(4), answer == mrCancel ? ticked : !ticked);
        }
    }
}

} // namespace
