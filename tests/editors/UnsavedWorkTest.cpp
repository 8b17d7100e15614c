// Unsaved work in every editor window: a value changed and then dropped by another record, the window closed, the
// game quitting, a new game or a loaded game brings the one question naming the work, and Cancel keeps the edit
// and everything else as it was.
#include "AllEditorsFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class UnsavedWork : public AllEditorsFixture {};

// A line chosen in a list as the user does.
void choose(TListBox* list, int line)
{
    list->SetItemIndex(line);
    list->OnClick(list);
}

// What a test does with one editor: shows a record, changes a value, checks that the change and the record shown
// are still there, and asks for another record (none for the debug console, which edits its list in place).
struct TEditorCase {
    const char* Name;
    std::function<TForm*()> Window;
    std::function<void()> ShowRecord;
    std::function<void()> Change;
    std::function<bool()> Kept;
    std::function<void()> AnotherRecord;
    // How the question names the work.
    std::string What;
};

TEST_F(UnsavedWork, EveryEditorAsksBeforeItsChangeIsDroppedAndCancelKeepsIt)
{
    // The values the map and the monster list change to.
    bool wall = false, allowed = false;
    const std::vector<TEditorCase> cases = {
        {"map", [this] { return editor.get(); }, [] {},
         [&wall] { levelgrid[1][1].wall = wall = !levelgrid[1][1].wall; }, [&wall] { return levelgrid[1][1].wall == wall; },
         [this] { editor->Open1->Click(); }, "The map \"The Flooded Cellar\" (startmap)"},
        {"light source", [this] { return lights.get(); },
         [this] {
             lights->Edit0->SetText("0");
             lights->Button1->Click();
         },
         [this] { lights->Edit13->SetText("12345"); },
         [this] { return lights->Edit13->Text() == "12345" && lights->Edit0->Text() == "0"; },
         [this] { choose(lights->ListBox1, 1); }, "Light slot 0"},
        {"free mesh", [this] { return freeMesh.get(); }, [] {}, [this] { freeMesh->Edit1->SetText("777"); },
         [this] { return freeMesh->Edit1->Text() == "777" && freeMesh->ComboBox1->ItemIndex() == 0; },
         [this] {
             freeMesh->ComboBox1->SetItemIndex(1);
             freeMesh->ComboBox1Change(nullptr);
         },
         "Free mesh 0"},
        {"card", [this] { return card.get(); },
         [this] {
             card->Edit1->SetText("0");
             card->Button1->Click();
         },
         [this] { card->LabeledEdit9->SetText("Edited"); },
         [this] { return card->LabeledEdit9->Text() == "Edited" && card->Edit1->Text() == "0"; },
         [this] {
             card->Edit1->SetText("1");
             card->Button1->Click();
         },
         "Card 0 \"Edited\""},
        {"character", [this] { return character.get(); },
         [this] {
             character->Edit1->SetText("0");
             character->Button1->Click();
         },
         [this] { character->LabeledEdit2->SetText("77"); },
         [this] { return character->LabeledEdit2->Text() == "77" && character->Edit1->Text() == "0"; },
         [this] { choose(character->ListBox1, 1); }, "Monster 0 \"Cellar rat\""},
        {"item", [this] { return item.get(); },
         [this] {
             item->LabeledEdit4->SetText("1");
             item->Button1->Click();
         },
         [this] { item->LabeledEdit5->SetText("42"); },
         [this] { return item->LabeledEdit5->Text() == "42" && item->LabeledEdit4->Text() == "1"; },
         [this] { choose(item->ListBox1, 2); }, "Item 1 \"Mire moss\""},
        {"perk", [this] { return perk.get(); },
         [this] {
             perk->Edit1->SetText("4");
             perk->Button2->Click();
         },
         [this] { perk->Edit2->SetText("Renamed"); },
         [this] { return perk->Edit2->Text() == "Renamed" && perk->Edit1->Text() == "4"; },
         [this] { choose(perk->ListBox1, 5); }, "Perk 4 \"Renamed\""},
        {"text", [this] { return text.get(); },
         [this] {
             text->Edit1->SetText("1");
             text->Edit2->SetText("en");
             text->Button2->Click();
         },
         [this] { text->Memo2->SetText("edited"); },
         [this] { return text->Memo2->Text() == "edited" && text->Edit1->Text() == "1"; },
         [this] {
             text->Edit1->SetText("2");
             text->Button2->Click();
         },
         "The text of text/en/txt_1_h.txt and text/en/txt_1.txt"},
        {"monster list", [this] { return monsterList.get(); }, [this] { monsterList->Button1->Click(); },
         [this, &allowed] {
             allowed = !mapmonsters[3];
             monsterList->CheckListBox1->SetChecked(3, allowed);
             monsterList->CheckListBox1ClickCheck(nullptr);
         },
         [&allowed] { return mapmonsters[3] == allowed; },
         [this] { monsterList->Button1->Click(); }, "The monster list of map startmap"},
        {"debug console", [this] { return debug.get(); },
         [this] {
             spritelist = {{"torch", 1, 20, 20}};
             debug->FormShow(nullptr); // as the window shows after the game read its list
             debug->Button6->Click();
             choose(debug->ListBox1, 0);
         },
         [this] { debug->Edit8->SetText("33"); }, [this] { return debug->Edit8->Text() == "33"; }, nullptr,
         "The debug console"},
        {"variables", [this] { return variables.get(); },
         [this] {
             variables->Edit1->SetText("3");
             variables->Button1->Click();
         },
         [this] { variables->Edit2->SetText("99"); },
         [this] { return variables->Edit2->Text() == "99" && variables->Edit1->Text() == "3"; },
         [this] {
             variables->Edit1->SetText("4");
             variables->Button1->Click();
         },
         "Int variable 3"},
    };

    const std::string unsaved = " has changes that are not saved. Save them?";
    for (const TEditorCase& c : cases) {
        TForm& window = *c.Window();
        window.Show();
        c.ShowRecord();
        c.Change();
        const bool changedValue = c.Kept();
        ASSERT_TRUE(changedValue) << c.Name;

        std::vector<TWorkTrigger> triggers = PathsThatReplaceTheWork(window);
        if (c.AnotherRecord) triggers.insert(triggers.begin(), {"another record", c.AnotherRecord});
        for (const TWorkTrigger& t : triggers) {
            messages.clear();
            answers.clear();
            const bool wasInGame = ingame;
            t.Run(); // answered Cancel: no answer is queued for the editor's question
            ASSERT_FALSE(messages.empty()) << c.Name << ", " << t.Name;
            EXPECT_EQ(messages.back(), c.What + unsaved) << c.Name << ", " << t.Name;
            EXPECT_TRUE(c.Kept()) << c.Name << ", " << t.Name;
            EXPECT_TRUE(window.Visible()) << c.Name << ", " << t.Name;
            EXPECT_EQ(ingame, wasInGame) << c.Name << ", " << t.Name;
            EXPECT_FALSE(exiting) << c.Name << ", " << t.Name;
        }
        // No drops the change: the window closes without saving, and the next editor is asked about alone.
        answers.push_back(mrNo);
        window.Close();
        EXPECT_FALSE(window.Visible()) << c.Name;
    }
}

} // namespace
