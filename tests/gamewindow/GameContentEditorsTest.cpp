// The item, perk, text, monster-list and variable editors beside the running game, reached from the map editor's
// toolbar and Editors menu: each window opens, an item given to the player shows in the item list, a bad box stops
// the item's save and a renamed item saved shows in the list, the text editor refuses a message id that is no
// number, and a variable set in the editor is the scripts' at once. Pictures of the item and text windows.
#include "GameWindow.h"
#include "Menus.h"
#include "RandomGenerator.h"
#include "UGHItemedit.h"
#include "UGHMonsterlist.h"
#include "UGHPerkEdit.h"
#include "UGH_data.h"
#include "UGH_tables.h"
#include "UGHmapedit.h"
#include "UGHtextedit.h"
#include "Utalismanedit.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

namespace {

class GameContentEditors : public GameWindow {};

std::string FileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ItemListHolds(int32_t id)
{
    FillItemGrid(false);
    for (const auto& column : itemgrid)
        for (const auto& row : column)
            for (const int32_t entry : row)
                if (entry == id) return true;
    return false;
}

TEST_F(GameContentEditors, EditorsOpenBesideTheGameAndChangeItAtOnce)
{
    SetRandSeed(2022);
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    StepFrames(2);
    if (rfmode) PressKey(VK_RETURN);

    PressKey(VK_F1 + 3); // F4
    ASSERT_TRUE(Form2->Visible());
    // The toolbar's buttons and the Editors menu's entries.
    const std::pair<TSpeedButton*, TForm*> buttons[] = {{Form2->SpeedButton9, Form6},
                                                        {Form2->SpeedButton10, Form7},
                                                        {Form2->SpeedButton11, Form8}};
    for (const auto& [button, window] : buttons) {
        button->Click();
        EXPECT_TRUE(window->Visible()) << window->Caption();
    }
    const std::pair<TMenuItem*, TForm*> entries[] = {{Form2->PerkEditor1, Form11},
                                                     {Form2->MonsterListEditor1, Form13}};
    for (const auto& [entry, window] : entries) {
        entry->Click();
        EXPECT_TRUE(window->Visible()) << window->Caption();
    }
    StepFrames(1);

    // The first named item the player does not own, chosen in the list and given.
    int32_t id = 0;
    while (id < 1000 && (items[id].name.empty() || items[id].count > 0)) ++id;
    ASSERT_FALSE(items[id].name.empty());
    ASSERT_FALSE(ItemListHolds(id));
    ASSERT_EQ(Form7->ListBox1->Items()->Count(), 1001);
    Form7->ListBox1->SetItemIndex(id);
    Form7->ListBox1Click(Form7->ListBox1);
    EXPECT_EQ(Form7->LabeledEdit1->Text(), items[id].name);
    Form7->Button3->Click(); // Give Player
    EXPECT_EQ(items[id].count, 1);
    EXPECT_TRUE(ItemListHolds(id));

    // A bad box stops the item's save, with a message naming it and the file untouched; once mended, the item
    // saved renamed shows its new name in the list and the game's table, and the player still owns it.
    const std::filesystem::path file = GamePath("\\items\\" + IntToStr(id) + ".lot");
    const std::string bytes = FileBytes(file);
    const loot item = items[id];
    MessageBoxes().Clear();
    Form7->LabeledEdit5->SetText("abc"); // Strength
    Form7->LabeledEdit9->SetText("4");   // Sword
    Form7->Timer1Timer(Form7->Timer1);
    Form7->Button2->Click(); // Save
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    const TNumberField* strength = FindNumberField(TNumberFile::Item, "lb_str");
    ASSERT_NE(strength, nullptr);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text, "Strength: a whole number from " + IntToStr(strength->Low) + " to " +
                                                  IntToStr(strength->High));
    EXPECT_EQ(FileBytes(file), bytes);
    Application->ProcessMessages();
    SavePicture(*Form7->GetFormImage(), "editor-item-refused.png");
    Form7->LabeledEdit5->SetText(IntToStr(item.lb_str));
    Form7->LabeledEdit1->SetText(item.name + " of Ages");
    Form7->Button2->Click();
    ASSERT_EQ(MessageBoxes().Shown().size(), 2u);
    EXPECT_EQ(MessageBoxes().Shown()[1].Text, "Saved items/" + IntToStr(id) + ".lot.");
    EXPECT_EQ(Form7->ListBox1->Items()->Get(id), IntToStr(id) + ") " + item.name + " of Ages");
    EXPECT_EQ(items[id].name, item.name + " of Ages");
    EXPECT_EQ(items[id].lb_sw, 4);
    EXPECT_EQ(items[id].count, 1);
    Application->ProcessMessages();
    SavePicture(*Form7->GetFormImage(), "editor-item-saved.png");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    items[id] = item;

    // The text editor refuses a message id that is no number, before any file is read.
    MessageBoxes().Clear();
    Form8->CheckBox1->SetChecked(false);
    Form8->Edit1->SetText("abc");
    Form8->Button2->Click(); // load
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text, "id: a whole number from 0 to 2147483647");
    EXPECT_TRUE(Form8->Edit1->Invalid());
    Application->ProcessMessages();
    SavePicture(*Form8->GetFormImage(), "editor-text-refused.png");
    MessageBoxes().Clear();

    // The locales of names and descriptions are the game's language.
    EXPECT_EQ(Form7->LabeledEdit2->Text(), lng);
    EXPECT_EQ(Form7->ComboBox2->Text(), lng);
    EXPECT_EQ(Form8->Edit2->Text(), lng);
    EXPECT_EQ(Form11->Edit3->Text(), lng);

    // The perk list holds the demo's perks; the monster list fills on Read with the level's flags (emptied first,
    // as a list an earlier test read holds them already).
    EXPECT_EQ(Form11->ListBox1->Items()->Count(), 101);
    Form13->CheckListBox1->Items()->Clear();
    Form13->Button1->Click();
    ASSERT_EQ(Form13->CheckListBox1->Items()->Count(), 101);
    for (int32_t i = 0; i <= 100; ++i) EXPECT_EQ(Form13->CheckListBox1->Checked(i), mapmonsters[i]) << i;

    // A variable set in the editor.
    Form6->Edit1->SetText("900");
    Form6->Edit2->SetText("31");
    Form6->Button2->Click();
    EXPECT_EQ(intvars[900], 31);
    StepFrames(2);
    EXPECT_TRUE(MessageBoxes().Shown().empty());

    for (TForm* window : std::initializer_list<TForm*>{Form6, Form7, Form8, Form11, Form13, Form2}) window->Hide();
}

} // namespace
