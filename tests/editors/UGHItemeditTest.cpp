// The item editor: the item list, load and save of an item file with its override name (a bad box stops the save),
// the timer's copy that stops at the first bad box, the refused ids, "Give Player", the loot list and the
// description gauge.
#include "UGHItemedit.h"

#include "UGH_data.h"
#include "UGH_tables.h"

#include "Components.h"
#include "BoxRefusal.h"
#include "ContentEditorFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class ItemEditor : public ContentEditorFixture {
protected:
    void SetUp() override
    {
        ContentEditorFixture::SetUp();
        temploot = loot{};
        sword.id = 5;
        sword.name = "Sword";
        sword.lb_str = 2;
        sword.lb_int = 3;
        sword.lb_spd = 4;
        sword.lb_end = 5;
        sword.lb_mg = 6;
        sword.itmtype = 1;
        sword.crf1 = 0;
        sword.l_hat = -1;
        sword.rq_bw = 8;
        sword.rq_perk = 9;
        sword.rq_item = -1;
        sword.rq_spec = 2;
        std::filesystem::create_directories(folder.path / "items");
        // The records the items name: card 0, item 0, perks 0 and 9.
        WriteRecordFiles({"cards/0.crd", "items/0.lot", "perks/p_0.prk", "perks/p_9.prk"});
        SaveLoot(sword, GamePath("\\items\\5.lot"));
        form->LabeledEdit2->SetText("ru"); // the override's locale
    }
    void TearDown() override
    {
        temploot = loot{};
        ContentEditorFixture::TearDown();
    }

    loot sword;
    std::unique_ptr<TForm7, TFreeDeleter> form{new TForm7(nullptr)};
};

TEST_F(ItemEditor, ListNamesTheNamedItems)
{
    items[5].name = "Sword";
    form->FormShow(form.get());
    TStrings& lines = *form->ListBox1->Items();
    ASSERT_EQ(lines.Count(), 1001);
    EXPECT_EQ(lines.Get(5), "5) Sword");
    EXPECT_EQ(lines.Get(6), "6");
}

TEST_F(ItemEditor, ChoosingALineLoadsTheItemAndSavingWritesTheFileAndTheTable)
{
    items[5] = sword;
    items[5].count = 2;
    form->FormShow(form.get());
    form->ListBox1->SetItemIndex(5);
    form->ListBox1Click(form->ListBox1);
    ASSERT_TRUE(messages.empty()) << messages[0];
    EXPECT_EQ(form->LabeledEdit4->Text(), "5");
    EXPECT_EQ(form->LabeledEdit1->Text(), "Sword");
    // Label order: Strength, Intelligence, Speed, Endurance, Sword, Magic, Bow, ...
    EXPECT_EQ(form->LabeledEdit7->Text(), "4");
    EXPECT_EQ(form->LabeledEdit10->Text(), "6");
    EXPECT_EQ(form->ComboBox1->Text(), "Sword");
    EXPECT_EQ(form->Edit2->Text(), "0");
    EXPECT_EQ(form->LabeledEdit20->Text(), "8");  // "b"
    EXPECT_EQ(form->LabeledEdit22->Text(), "-1"); // "has item"
    EXPECT_EQ(form->LabeledEdit23->Text(), "9");  // "has perk"

    // Edited, copied by the timer and saved: the record round-trips through the file with the new values.
    form->LabeledEdit1->SetText("Sharp Sword");
    form->LabeledEdit11->SetText("12"); // Bow
    form->ComboBox1->SetItemIndex(4);
    form->CheckBox1->SetChecked(true);
    form->LabeledEdit24->SetText("3"); // "has race"
    form->Timer1Timer(form.get());
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved items/5.lot."});
    loot expected = sword;
    expected.name = expected.overridename = "Sharp Sword";
    expected.lb_bw = 12;
    expected.itmtype = 4;
    expected.nohair = true;
    expected.rq_spec = 3;
    EXPECT_EQ(LoadLoot(GamePath("\\items\\5.lot")), expected);
    // The game's table takes the item as it reads it, and the player keeps the two he owns; the list renames it.
    expected.count = 2;
    EXPECT_EQ(items[5], expected);
    EXPECT_EQ(form->ListBox1->Items()->Get(5), "5) Sharp Sword");
}

// A box that holds no number in the range the game reads stops the save: a message names the box and what it
// takes, the file keeps its bytes and the boxes what the user typed. The requirements' one-letter captions are named by what they require.
TEST_F(ItemEditor, ABadBoxStopsTheSaveNamingIt)
{
    const std::string bytes = folder.Read("items/5.lot");
    struct Case {
        TLabeledEdit* box;
        const char* text;
        std::string message;
    };
    const Case cases[] = {
        {form->LabeledEdit5, "abc", BoxRefusal("Strength", -100000, 100000)},
        {form->LabeledEdit16, "1e3", BoxRefusal("requirement s (speed)", 0, 100000)},
        {form->LabeledEdit24, "7", BoxRefusal("has race", -1, 3)},
        {form->LabeledEdit4, "5x", "Id: a whole number from 0 to 1000"},
    };
    for (const Case& bad : cases) {
        form->LabeledEdit4->SetText("5");
        answers.push_back(mrNo); // the bad box before is dropped
        form->Button1->Click();
        answers.clear();
        messages.clear();
        bad.box->SetText(bad.text);
        form->LabeledEdit9->SetText("4"); // Sword
        form->Timer1Timer(form.get());
        form->Button2->Click();
        EXPECT_EQ(messages, std::vector<std::string>{bad.message});
        EXPECT_EQ(folder.Read("items/5.lot"), bytes);
        EXPECT_EQ(bad.box->Text(), bad.text);
        EXPECT_EQ(form->LabeledEdit9->Text(), "4");
    }
}

// The override's and the description's locales start as the game's language.
TEST_F(ItemEditor, TheLocalesAreTheGamesLanguage)
{
    lng = "de";
    std::unique_ptr<TForm7, TFreeDeleter> other{new TForm7(nullptr)};
    EXPECT_EQ(other->LabeledEdit2->Text(), "de");
    EXPECT_EQ(other->ComboBox2->Text(), "de");
    lng = "en";
}

TEST_F(ItemEditor, TheTimersCopyStopsAtTheFirstBadBox)
{
    form->LabeledEdit4->SetText("5");
    form->Button1->Click();
    form->LabeledEdit1->SetText("Axe");
    form->LabeledEdit5->SetText("20");
    form->LabeledEdit6->SetText("30");
    form->LabeledEdit7->SetText("x"); // Speed
    form->LabeledEdit8->SetText("50");
    form->LabeledEdit14->SetText("60");
    form->Timer1Timer(form.get());
    EXPECT_EQ(temploot.name, "Axe");
    EXPECT_EQ(temploot.lb_str, 20);
    EXPECT_EQ(temploot.lb_int, 30);
    EXPECT_EQ(temploot.lb_spd, 4);
    EXPECT_EQ(temploot.lb_end, 5);
    EXPECT_EQ(temploot.rq_str, 0);
    EXPECT_TRUE(form->LabeledEdit7->Invalid());

    form->LabeledEdit7->SetText("40");
    form->Timer1Timer(form.get());
    EXPECT_EQ(temploot.lb_spd, 40);
    EXPECT_EQ(temploot.lb_end, 50);
    EXPECT_EQ(temploot.rq_str, 60);
}

TEST_F(ItemEditor, TheOverrideNameFollowsTheItem)
{
    WriteLines("text/ru/overrides/items/5.txt", {"Mech"});
    loot axe;
    axe.id = 6;
    axe.name = "Axe";
    SaveLoot(axe, GamePath("\\items\\6.lot"));
    form->LabeledEdit4->SetText("5");
    form->Button1->Click();
    EXPECT_EQ(form->LabeledEdit3->Text(), "Mech");
    // Item 6 has no override: the box empties rather than carry item 5's name over to it.
    form->LabeledEdit4->SetText("6");
    form->Button1->Click();
    EXPECT_EQ(form->LabeledEdit3->Text(), "");
    form->Button2->Click();
    EXPECT_FALSE(std::filesystem::exists(folder.path / "text/ru/overrides/items/6.txt"));

    form->LabeledEdit3->SetText("Topor");
    form->Button2->Click();
    EXPECT_EQ(ReadLines("text/ru/overrides/items/6.txt"), std::vector<std::string>{"Topor"});
    // Without a locale nothing but the item file is written.
    form->LabeledEdit2->SetText("");
    form->LabeledEdit3->SetText("Hache");
    form->Button2->Click();
    EXPECT_EQ(ReadLines("text/ru/overrides/items/6.txt"), std::vector<std::string>{"Topor"});
    EXPECT_EQ(messages, (std::vector<std::string>{"Saved items/6.lot.",
                                                  "Saved items/6.lot and text/ru/overrides/items/6.txt.",
                                                  "Saved items/6.lot."}));
}

// An override name cleared and saved is no override: its file goes with the save, which says so, and the item read
// again shows none.
TEST_F(ItemEditor, AClearedOverrideNameRemovesItsFile)
{
    WriteLines("text/ru/overrides/items/5.txt", {"Mech"});
    form->LabeledEdit4->SetText("5");
    form->Button1->Click();
    ASSERT_EQ(form->LabeledEdit3->Text(), "Mech");
    form->LabeledEdit3->SetText("");
    messages.clear();
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved items/5.lot; removed text/ru/overrides/items/5.txt."});
    EXPECT_FALSE(std::filesystem::exists(folder.path / "text/ru/overrides/items/5.txt"));
    form->Button1->Click();
    EXPECT_EQ(form->LabeledEdit3->Text(), "");
}

TEST_F(ItemEditor, IdsOutsideTheTableAreRefused)
{
    items[5].count = 1;
    temploot = sword;
    for (const char* id : {"1001", "-1", "five"}) {
        form->LabeledEdit4->SetText(id);
        for (TButton* command : {form->Button1, form->Button2, form->Button3}) {
            messages.clear();
            command->Click();
            ASSERT_EQ(messages.size(), 1u) << id;
            EXPECT_EQ(messages[0], "Id: a whole number from 0 to 1000");
            EXPECT_TRUE(form->LabeledEdit4->Invalid());
        }
    }
    EXPECT_EQ(temploot, sword);
    EXPECT_EQ(items[5].count, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "items/1001.lot"));

    form->LabeledEdit4->SetText("5");
    form->Button3->Click();
    form->Button3->Click();
    EXPECT_EQ(items[5].count, 3);
}

// An item file whose id line names another item is edited and saved as the item of its file; a warning tells the
// user so.
TEST_F(ItemEditor, AnItemIsSavedToTheFileItWasLoadedFromWhateverItsIdLineSays)
{
    loot other = sword;
    other.name = "Axe";
    SaveLoot(other, GamePath("\\items\\7.lot"));
    const std::string axe = folder.Read("items/7.lot");
    for (const int32_t stored : {7, 0}) {
        SCOPED_TRACE(stored);
        loot strayed = sword;
        strayed.id = stored;
        SaveLoot(strayed, GamePath("\\items\\5.lot"));
        messages.clear();
        form->LabeledEdit4->SetText("5");
        form->Button1->Click();
        EXPECT_EQ(form->LabeledEdit4->Text(), "5");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].ends_with("5.lot: its id line says " + std::to_string(stored) +
                                          ": the item is edited as 5"))
            << messages[0];
        form->LabeledEdit1->SetText("Sharp Sword");
        form->Timer1Timer(form.get());
        form->Button2->Click();
        EXPECT_EQ(messages.back(), "Saved items/5.lot.");
        const loot saved = LoadLoot(GamePath("\\items\\5.lot"));
        EXPECT_EQ(saved.id, 5);
        EXPECT_EQ(saved.name, "Sharp Sword");
        EXPECT_EQ(folder.Read("items/7.lot"), axe);
    }
}

TEST_F(ItemEditor, AFailedReadOrWriteNamesTheFileAndKeepsTheRecord)
{
    form->LabeledEdit4->SetText("5");
    form->Button1->Click();
    form->LabeledEdit4->SetText("7");
    form->Button1->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("7.lot"), std::string::npos) << messages[0];
    EXPECT_EQ(temploot, LoadLoot(GamePath("\\items\\5.lot")));

    // Without the items folder the crafting partners name no item: none.
    form->Edit2->SetText("-1");
    form->Edit3->SetText("-1");
    std::filesystem::remove_all(folder.path / "items");
    form->Button2->Click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("7.lot"), std::string::npos) << messages[1];
}

TEST_F(ItemEditor, LootListAndDescription)
{
    WriteLines("items/lootlist.txt", {"5", "6"});
    form->Button4->Click();
    form->Memo1->Lines()->Add("7");
    form->Button5->Click();
    EXPECT_EQ(folder.Read("items/lootlist.txt"), "5\r\n6\r\n7\r\n");

    const std::string forty(40, 'a');
    WriteLines("text/ru/desc/item_5.txt", {"short", forty, "end"});
    form->LabeledEdit4->SetText("5");
    form->ComboBox2->SetItemIndex(1);
    form->Button7->Click();
    EXPECT_EQ(form->Memo2->Lines()->Count(), 3);
    EXPECT_EQ(form->Label5->Caption(), "40/20");
    form->ComboBox2->SetItemIndex(0);
    std::filesystem::create_directories(folder.path / "text/en/desc");
    form->Button6->Click();
    EXPECT_EQ(ReadLines("text/en/desc/item_5.txt"), (std::vector<std::string>{"short", forty, "end"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Saved items/lootlist.txt.", "Saved text/en/desc/item_5.txt."}));
}

// The gauge follows every change of the description, as typing makes it, without a load.
TEST_F(ItemEditor, TheDescriptionGaugeFollowsTheText)
{
    TStrings& lines = *form->Memo2->Lines();
    struct TCase {
        const char* Name;
        std::function<void()> Change;
        const char* Gauge;
    };
    const TCase cases[] = {
        {"typed", [&] { form->Memo2->SetText("four"); }, "4/20"},
        {"a longer line", [&] { lines.Add(std::string(25, 'x')); }, "25/20"},
        {"the long line shortened", [&] { lines.SetStrings(1, "ab"); }, "4/20"},
        {"emptied", [&] { form->Memo2->Clear(); }, "0/20"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Change();
        EXPECT_EQ(form->Label5->Caption(), c.Gauge);
    }
}

} // namespace
