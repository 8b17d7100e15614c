// The text editor: which files the ticks choose (script and journal together, the journal last), the ids it
// refuses, loading all or nothing, asking before unsaved text is replaced, saving with a confirmation, the first
// free journal number, and the journal entry point the character editor uses.
#include "UGHtextedit.h"

#include "UGH_tables.h"

#include "Components.h"
#include "ContentEditorFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

class TextEditor : public ContentEditorFixture {
protected:
    // The files of the current ticks, as "<memo> <path>".
    std::vector<std::string> Files()
    {
        std::vector<std::string> files;
        for (const TForm8::TTextFile& file : form->TextFiles())
            files.push_back(std::string(file.Memo == form->Memo1 ? "header " : "text ") + file.Path);
        return files;
    }
    void Tick(bool plain, bool script, bool journal)
    {
        form->CheckBox1->SetChecked(plain);
        form->CheckBox2->SetChecked(script);
        form->CheckBox3->SetChecked(journal);
    }

    std::unique_ptr<TForm8, TFreeDeleter> form{new TForm8(nullptr)};
};

TEST_F(TextEditor, TheTicksChooseTheFiles)
{
    form->Edit1->SetText("7");
    form->Edit2->SetText("ru");
    struct Case {
        bool plain, script, journal;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {false, false, false, {"header \\text\\ru\\txt_7_h.txt", "text \\text\\ru\\txt_7.txt"}},
        // The check boxes for scripts and journals only count with "Plain text".
        {false, true, false, {"header \\text\\ru\\txt_7_h.txt", "text \\text\\ru\\txt_7.txt"}},
        {true, false, false, {"text \\text\\ru\\7.txt"}},
        {true, true, false, {"text \\scripts\\7.txt"}},
        {true, false, true, {"text \\text\\ru\\journal\\jrn_7.txt"}},
        {true, true, true, {"text \\scripts\\7.txt", "text \\text\\ru\\journal\\jrn_7.txt"}},
    };
    for (const Case& c : cases) {
        Tick(c.plain, c.script, c.journal);
        EXPECT_EQ(Files(), c.files) << c.plain << c.script << c.journal;
    }
}

// Script and journal ticked together: the load leaves the journal page in the memo, the save writes the memo into
// both; a missing one of the two changes nothing.
TEST_F(TextEditor, ScriptAndJournalTogetherLoadTheJournalLast)
{
    WriteLines("scripts/3.txt", {"SetInt 1,1;"});
    WriteLines("text/en/journal/jrn_3.txt", {"Day one."});
    form->Edit1->SetText("3");
    Tick(true, true, true);
    EXPECT_TRUE(form->CheckBox2->Checked() && form->CheckBox3->Checked());
    form->Button2->Click();
    EXPECT_EQ(form->Memo2->Text(), "Day one.");
    form->Memo2->Lines()->Add("Day two.");
    form->Button1->Click();
    const std::vector<std::string> both{"Day one.", "Day two."};
    EXPECT_EQ(ReadLines("scripts/3.txt"), both);
    EXPECT_EQ(ReadLines("text/en/journal/jrn_3.txt"), both);
    EXPECT_EQ(messages, std::vector<std::string>{"Saved scripts/3.txt and text/en/journal/jrn_3.txt."});

    form->Edit1->SetText("4"); // no script 4
    WriteLines("text/en/journal/jrn_4.txt", {"Day four."});
    form->Button2->Click();
    EXPECT_EQ(form->Memo2->Lines()->Count(), 2);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[1].find("4.txt"), std::string::npos) << messages[1];
}

// A message is its header and its text: a missing header stops the load before the text is read, and a save
// writes both.
TEST_F(TextEditor, AMessageLoadsWithItsHeaderOrNotAtAll)
{
    WriteLines("text/en/txt_4.txt", {"The door is locked.", "Find the key."});
    form->Edit1->SetText("4");
    form->Button2->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("txt_4_h.txt"), std::string::npos) << messages[0];
    EXPECT_EQ(form->Memo1->Text(), "");
    EXPECT_EQ(form->Memo2->Text(), "");

    WriteLines("text/en/txt_4_h.txt", {"Locked"});
    form->Button2->Click();
    EXPECT_EQ(form->Memo1->Text(), "Locked");
    EXPECT_EQ(form->Memo2->Text(), "The door is locked.\r\nFind the key.");

    form->Edit1->SetText("5");
    form->Button1->Click();
    EXPECT_EQ(folder.Read("text/en/txt_5_h.txt"), "Locked\r\n");
    EXPECT_EQ(folder.Read("text/en/txt_5.txt"), "The door is locked.\r\nFind the key.\r\n");
    EXPECT_EQ(messages.back(), "Saved text/en/txt_5_h.txt and text/en/txt_5.txt.");

    // A header without its text changes neither memo.
    WriteLines("text/en/txt_6_h.txt", {"Lonely"});
    form->Edit1->SetText("6");
    form->Button2->Click();
    EXPECT_NE(messages.back().find("txt_6.txt"), std::string::npos) << messages.back();
    EXPECT_EQ(form->Memo1->Text(), "Locked");
    EXPECT_EQ(form->Memo2->Text(), "The door is locked.\r\nFind the key.");
}

// The header and the text are saved both or neither: when the text cannot be written (a folder stands in its
// place), the header written a moment before is put back and the message says what failed, not "Saved".
TEST_F(TextEditor, AMessageIsSavedWithItsHeaderOrNotAtAll)
{
    WriteLines("text/en/txt_7_h.txt", {"Old"});
    std::filesystem::create_directories(folder.path / "text/en/txt_7.txt");
    form->Edit1->SetText("7");
    form->Memo1->SetText("New");
    form->Memo2->SetText("Body");
    answers.push_back(mrYes); // replace the text 7 there is
    form->Button1->Click();
    EXPECT_EQ(folder.Read("text/en/txt_7_h.txt"), "Old\r\n");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].find("Saved"), std::string::npos) << messages[1];
    EXPECT_NE(messages[1].find("txt_7.txt"), std::string::npos) << messages[1];
}

// Messages and journal pages are numbered: an id that is no whole number is refused before any file is read or
// written. Scripts and plain texts are named, but a name never leaves its folder, nor does the language.
TEST_F(TextEditor, IdsThatAreNoNumberOrLeaveTheirFolderAreRefused)
{
    WriteLines("text/en/txt_1_h.txt", {"Header"});
    WriteLines("text/en/txt_1.txt", {"Text"});
    form->Edit1->SetText("1");
    form->Button2->Click();
    ASSERT_TRUE(messages.empty()) << messages[0];
    struct Case {
        bool plain, journal;
        const char* id;
    };
    const Case cases[] = {{false, false, "abc"}, {false, false, "-1"}, {false, false, "1.5"},
                          {true, true, "abc"},   {true, false, "../gh"}, {true, false, "a\\b"},
                          {true, false, ".."},   {true, false, ""}};
    for (const Case& c : cases) {
        messages.clear();
        Tick(c.plain, false, c.journal);
        form->Edit1->SetText(c.id);
        for (TButton* button : {form->Button2, form->Button1}) button->Click();
        ASSERT_EQ(messages.size(), 2u) << c.id;
        const char* accepts = c.plain && !c.journal ? "id: a plain name" : "id: a whole number from 0 to 2147483647";
        EXPECT_EQ(messages[0].rfind(accepts, 0), 0u) << messages[0];
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_TRUE(form->Edit1->Invalid());
        EXPECT_EQ(form->Memo1->Text(), "Header");
        EXPECT_EQ(form->Memo2->Text(), "Text");
    }
    Tick(true, false, false);
    form->Edit1->SetText("1");
    form->Edit2->SetText("..");
    messages.clear();
    form->Button1->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("locale: ", 0), 0u) << messages[0];
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(folder.path),
                            std::filesystem::recursive_directory_iterator()),
              4); // text, text/en and the message's two files
    // A script's name is taken.
    std::filesystem::create_directories(folder.path / "scripts");
    Tick(true, true, false);
    form->Edit1->SetText("starter_deck");
    form->Edit2->SetText("en");
    form->Button1->Click();
    EXPECT_EQ(ReadLines("scripts/starter_deck.txt"), std::vector<std::string>{"Text"});
}

// The text shown is not replaced without the question naming its files. Cancel keeps it and the boxes that name
// it, so that a save goes to it and not to the text the id box was changed to; No drops it; Yes saves it first.
TEST_F(TextEditor, ReplacingUnsavedTextAsksFirst)
{
    WriteLines("text/en/txt_1_h.txt", {"One"});
    WriteLines("text/en/txt_1.txt", {"First text"});
    WriteLines("text/en/txt_2_h.txt", {"Two"});
    WriteLines("text/en/txt_2.txt", {"Second text"});
    const std::string question =
        "The text of text/en/txt_1_h.txt and text/en/txt_1.txt has changes that are not saved. Save them?";
    form->Edit1->SetText("2");
    form->Button2->Click();
    form->Edit1->SetText("1");
    form->Button2->Click(); // nothing typed: no question
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(form->Memo2->Text(), "First text");

    form->Memo2->SetText("First text, edited");
    form->Edit1->SetText("2");
    answers.push_back(mrCancel);
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{question});
    EXPECT_EQ(form->Edit1->Text(), "1");
    EXPECT_EQ(form->Memo1->Text(), "One");
    EXPECT_EQ(form->Memo2->Text(), "First text, edited");
    form->Button1->Click();
    EXPECT_EQ(ReadLines("text/en/txt_1.txt"), std::vector<std::string>{"First text, edited"});
    EXPECT_EQ(ReadLines("text/en/txt_2.txt"), std::vector<std::string>{"Second text"});
    EXPECT_EQ(ReadLines("text/en/txt_2_h.txt"), std::vector<std::string>{"Two"});

    messages.clear();
    form->Memo2->SetText("dropped");
    form->Edit1->SetText("2");
    answers.push_back(mrNo);
    form->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{question});
    EXPECT_EQ(form->Memo2->Text(), "Second text");
    EXPECT_EQ(ReadLines("text/en/txt_1.txt"), std::vector<std::string>{"First text, edited"});

    messages.clear();
    form->Memo1->SetText("Two, edited");
    form->Edit1->SetText("1");
    answers.push_back(mrYes);
    form->Button2->Click();
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "The text of text/en/txt_2_h.txt and text/en/txt_2.txt has changes that are not saved. "
                            "Save them?",
                            "Saved text/en/txt_2_h.txt and text/en/txt_2.txt."}));
    EXPECT_EQ(ReadLines("text/en/txt_2_h.txt"), std::vector<std::string>{"Two, edited"});
    EXPECT_EQ(form->Memo1->Text(), "One");

    // The listing asks as a load does; without an answer nothing is lost.
    form->Memo2->SetText("typed");
    form->Button3->Click();
    EXPECT_EQ(form->Memo2->Text(), "typed");
}

// The first journal number without a page of the language: the first gap, not the highest number plus one.
TEST_F(TextEditor, FreeJournalNumberIsTheFirstGap)
{
    for (int n = 0; n < 5; ++n) WriteLines("text/en/journal/jrn_" + std::to_string(n) + ".txt", {"page"});
    WriteLines("text/en/journal/jrn_7.txt", {"page"});
    WriteLines("text/ru/journal/jrn_1.txt", {"page"});
    form->Button4->Click();
    EXPECT_EQ(form->Edit1->Text(), "5");
    form->Edit2->SetText("ru");
    form->Button4->Click();
    EXPECT_EQ(form->Edit1->Text(), "0");
}

TEST_F(TextEditor, OpenJournalShowsThePage)
{
    WriteLines("text/en/journal/jrn_7.txt", {"The seventh page."});
    form->CheckBox2->SetChecked(true);
    EXPECT_FALSE(form->Timer1->Enabled());
    form->OpenJournal("7");
    // The timer runs only while the window is shown.
    EXPECT_TRUE(form->Timer1->Enabled());
    EXPECT_TRUE(form->CheckBox1->Checked());
    EXPECT_FALSE(form->CheckBox2->Checked());
    EXPECT_TRUE(form->CheckBox3->Checked());
    EXPECT_EQ(form->Memo2->Text(), "The seventh page.");
    form->Hide();
    EXPECT_FALSE(form->Timer1->Enabled());
}

TEST_F(TextEditor, ShowStrarrListsEveryString)
{
    strarr[5] = "Sword";
    form->Button3->Click();
    ASSERT_EQ(form->Memo2->Lines()->Count(), 10001);
    EXPECT_EQ(form->Memo2->Lines()->Get(5), "5) Sword");
    EXPECT_EQ(form->Memo2->Lines()->Get(10000), "10000) ");
}

} // namespace
