// What a save of the content editors writes: never over another record without
// a question, never a record the game will not read or a link to a record that
// does not exist, never the text typed in place of the number read, and never a
// name the card's file did not hold. And the question about unsaved work fits
// on the screen whatever the name it quotes.
#include "AllEditorsFixture.h"

#include "UGH_editwork.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

class EditorRecordSave : public AllEditorsFixture {
protected:
    std::string Read(const std::filesystem::path& name) const
    {
        std::ifstream in(folder.path / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(folder.path / name); }
    // Every file of the data folder with its size and time of writing (a file written gets a new time).
    std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> Files() const
    {
        std::map<std::string, std::pair<std::uintmax_t, std::filesystem::file_time_type>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path))
            if (entry.is_regular_file()) files[entry.path().string()] = {entry.file_size(), entry.last_write_time()};
        return files;
    }
};

// Saving what one record shows under the id of another that exists asks first:
// No writes nothing, Yes writes it.
TEST_F(EditorRecordSave, SavingUnderTheIdOfAnotherRecordAsksFirst)
{
    struct TCase {
        const char* Name;
        std::function<void()> Show;
        TEdit* Id;
        std::string OtherId;
        TButton* Save;
        std::string File;
        std::string Question;
    };
    const TCase cases[] = {
        {"card", [this] { card->Edit1->SetText("1"), card->Button1->Click(); }, card->Edit1, "+5", card->Button2,
         "cards/5.crd", "Card 5 \""},
        {"character", [this] { character->Edit1->SetText("0"), character->Button1->Click(); }, character->Edit1, "5",
         character->Button2, "monsters/5.mon", "Monster 5 \""},
        {"item", [this] { item->LabeledEdit4->SetText("1"), item->Button1->Click(); }, item->LabeledEdit4, "2",
         item->Button2, "items/2.lot", "Item 2 \""},
        {"perk",
         [this] {
             perk->FormShow(perk.get());
             perk->Edit1->SetText("1");
             perk->Button2->Click();
         },
         perk->Edit1, "2", perk->Button1, "perks/p_2.prk", "Perk 2 \""},
        {"text",
         [this] {
             text->Edit1->SetText("1");
             text->Button2->Click();
         },
         text->Edit1, "+5", text->Button1, "text/en/txt_5.txt", "The text text/en/txt_5"},
        // A card's script and a description lie under the record's id too.
        {"card script", [this] { card->Edit1->SetText("1"), card->Button1->Click(); }, card->Edit1, "3",
         card->Button12, "cards/3_script.txt", "The script of card 3 "},
        {"item description", [this] { item->LabeledEdit4->SetText("1"), item->Button1->Click(); }, item->LabeledEdit4,
         "2", item->Button6, "text/en/desc/item_2.txt", "The description of item 2 "},
        {"monster description", [this] { character->Edit1->SetText("0"), character->Button1->Click(); },
         character->Edit1, "5", character->Button13, "text/en/desc/monster_5.txt", "The description of monster 5 "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Show();
        ASSERT_TRUE(Exists(c.File));
        const std::string before = Read(c.File);
        c.Id->SetText(c.OtherId);
        messages.clear();
        answers = {mrNo};
        c.Save->Click();
        ASSERT_FALSE(messages.empty());
        EXPECT_THAT(messages[0], testing::StartsWith(c.Question));
        EXPECT_THAT(messages[0], testing::HasSubstr("exists already"));
        EXPECT_EQ(Read(c.File), before);
        messages.clear();
        answers = {mrYes};
        c.Save->Click();
        EXPECT_THAT(messages.back(), testing::StartsWith("Saved "));
        EXPECT_NE(Read(c.File), before);
    }
}

// No to saving over another record, asked by a save the question about unsaved work started, saves nothing and
// drops nothing: the window stays with its work (a description typed before any item was read goes to the item the
// id box names, which has one).
TEST_F(EditorRecordSave, NoToSavingOverAnotherRecordKeepsTheWorkUnsaved)
{
    const std::string before = Read("text/en/desc/item_0.txt");
    item->Show();
    ASSERT_EQ(item->LabeledEdit4->Text(), "0");
    item->Memo2->SetText("typed");
    const std::vector<TEditorWork*> works = EditorWorks(*item);
    ASSERT_FALSE(works.empty());
    ASSERT_TRUE(works.front()->Changed());
    answers = {mrYes, mrNo}; // save the work; do not replace the description there
    item->Close();
    ASSERT_GE(messages.size(), 2u);
    EXPECT_THAT(messages[1], testing::HasSubstr("exists already"));
    EXPECT_TRUE(item->Visible());
    EXPECT_TRUE(works.front()->Changed());
    EXPECT_EQ(item->Memo2->Text(), "typed");
    EXPECT_EQ(Read("text/en/desc/item_0.txt"), before);
}

// A record the game would never read (a card or monster beyond the next of
// those read in a row), a link to a record that does not exist, and a roaming
// monster no one can see are refused, naming the box; nothing is written.
TEST_F(EditorRecordSave, RecordsTheGameWillNotReadAndLinksToNoRecordAreRefused)
{
    card->Edit1->SetText("0");
    card->Button1->Click();
    character->Edit1->SetText("0");
    character->Button1->Click();
    character->FormShow(character.get());
    character->ComboBox2->SetItemIndex(0);
    character->Button8->Click();
    item->LabeledEdit4->SetText("1");
    item->Button1->Click();
    perk->FormShow(perk.get());
    perk->Edit1->SetText("1");
    perk->Button2->Click();
    struct TCase {
        TEdit* Box;
        std::string Text;
        TButton* Save;
        std::string Message;
    };
    const TCase cases[] = {
        {card->Edit1, "60", card->Button2,
         "card id: an id the game reads: it reads cards from 0 up to the first "
         "missing one, so 50 is the next new card"},
        {card->Edit3, "999", card->Button2,
         "consumes: the id of a item the game reads, or -1 for none: there is no "
         "item 999"},
        {character->Edit1, "9", character->Button2, "id: an id the game reads"},
        {character->Edit4, "999", character->Button2, "loot: the id of a item the game reads"},
        {character->Edit10, "0", character->Button2, "wanderer w: a whole number from 1 to 100"},
        {character->Edit11, "0", character->Button2, "wanderer h: a whole number from 1 to 100"},
        {character->Edit7, "99", character->Button9, "monster: the id of a monster the game reads"},
        {item->LabeledEdit13, "999", item->Button2, "Card: the id of a card the game reads"},
        {item->LabeledEdit22, "999", item->Button2, "has item: the id of a item the game reads"},
        {perk->Edit14, "999", perk->Button1, "card: the id of a card the game reads"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        const std::string kept = c.Box->Text();
        const auto files = Files();
        c.Box->SetText(c.Text);
        messages.clear();
        c.Save->Click();
        ASSERT_FALSE(messages.empty());
        EXPECT_THAT(messages.back(), testing::StartsWith(c.Message));
        EXPECT_EQ(Files(), files) << "a file was written";
        c.Box->SetText(kept);
    }
}

// The card editor shows a card's name in its language's override; saving the
// card keeps the file's own name, and a name changed goes to the override it
// was read from.
TEST_F(EditorRecordSave, TheCardKeepsItsOwnNameBesideTheOverride)
{
    ASSERT_EQ(Read("text/en/overrides/spells/1.txt").substr(0, 14), "Lunging thrust");
    card->Edit1->SetText("1");
    card->Button1->Click();
    ASSERT_EQ(card->LabeledEdit9->Text(), "Lunging thrust");
    card->LabeledEdit1->SetText("3");
    card->Button2->Click();
    EXPECT_THAT(Read("cards/1.crd"), testing::StartsWith("Lunge\r\n"));
    card->LabeledEdit9->SetText("Long lunge");
    card->Button2->Click();
    EXPECT_THAT(Read("cards/1.crd"), testing::StartsWith("Lunge\r\n"));
    EXPECT_EQ(Read("text/en/overrides/spells/1.txt"), "Long lunge\r\n");
}

// The debug console writes a body part's numbers as the values it read from the
// boxes, never their text, and asks about its changes before they are dropped.
TEST_F(EditorRecordSave, TheDebugConsoleWritesValuesAndAsksAboutItsChanges)
{
    debug->Show();
    debug->Button2->Click(); // face 0 of the male body
    const std::string file = "bodypartdata/0/head_0.txt";
    for (const std::string& typed : {std::string("1e3"), std::string(" 7 "), std::string("+5"), std::string("2.5")}) {
        SCOPED_TRACE(typed);
        const std::string before = Read(file);
        debug->Edit1->SetText(typed);
        messages.clear();
        debug->Button3->Click();
        const std::string written = Read(file);
        const std::string first = written.substr(0, written.find("\r\n"));
        if (written == before) {
            ASSERT_FALSE(messages.empty());
            EXPECT_THAT(messages.back(), testing::StartsWith("w: "));
        } else {
            double value = 0;
            ASSERT_TRUE(TryStrToFloat(typed, value));
            EXPECT_EQ(first, FloatToStr(value));
        }
    }
    // A change not set is asked about when the window closes and when another
    // body part is read.
    debug->LabeledEdit1->SetText("17");
    messages.clear();
    debug->Close();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages.back(), testing::EndsWith("has changes that are not saved. Save them?"));
    EXPECT_TRUE(debug->Visible());
    debug->Edit2->SetText("33");
    messages.clear();
    debug->Button2->Click();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages.back(), testing::EndsWith("has changes that are not saved. Save them?"));
    EXPECT_EQ(debug->Edit2->Text(), "33");
}

// A question quotes at most what a box on the screen shows: a 20,000-character
// name is cut in its middle.
TEST_F(EditorRecordSave, TheQuestionAboutAVeryLongNameFitsOnTheScreen)
{
    card->Show();
    card->Edit1->SetText("0");
    card->Button1->Click();
    card->LabeledEdit9->SetText(std::string(20000, 'x'));
    messages.clear();
    card->Close();
    ASSERT_EQ(messages.size(), 1u);
    const std::string& question = messages[0];
    EXPECT_THAT(question, testing::StartsWith("Card 0 \"xxx"));
    EXPECT_THAT(question, testing::EndsWith("\" has changes that are not saved. Save them?"));
    // The box wraps at 80 characters: a few lines, whatever the name.
    EXPECT_LE(question.size(), 4u * 80u);
    EXPECT_EQ(FitMessageText(std::string(20000, 'y') + "\n" + std::string(30, 'z')).size(), 4u * 80u + 31u);
    EXPECT_EQ(CutText("abcdefghij", 7), "ab...ij");
}

// The lines of a text, each with its line break.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size() - 1) + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// The numbers (from 1) of the lines that differ between two texts, a line missing from either among them.
std::vector<std::size_t> LinesThatDiffer(const std::string& before, const std::string& after)
{
    const std::vector<std::string> a = Lines(before), b = Lines(after);
    std::vector<std::size_t> differ;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (i >= a.size() || i >= b.size() || a[i] != b[i]) differ.push_back(i + 1);
    return differ;
}

// The debug console's sprite-list save writes the entry changed in its place and the entry added after the last;
// the lines of the entries not touched stay byte for byte (the demo's hold a name alone).
TEST_F(EditorRecordSave, TheSpriteListSaveRewritesOnlyTheEntriesTouched)
{
    const std::string file = "textures/spritelist.txt";
    const std::string before = Read(file);
    spritelist = ReadSpriteList(GamePath("\\textures\\spritelist.txt"));
    ASSERT_GE(spritelist.size(), 3u);
    debug->Show();
    debug->ListBox1->SetItemIndex(1);
    debug->ListBox1->OnClick(debug->ListBox1);
    const spritelistitem second = spritelist[1];
    debug->Edit8->SetText("33");
    debug->Button7->Click();
    std::vector<std::string> expected = Lines(before);
    expected[1] = second.name + "," + std::to_string(second.purpose) + ",33," + std::to_string(second.size2) + "\r\n";
    EXPECT_EQ(Lines(Read(file)), expected);

    debug->Edit6->SetText("spr_new");
    debug->Button8->Click(); // add
    debug->Button7->Click();
    expected.push_back("spr_new,-1,33,15\r\n");
    EXPECT_EQ(Lines(Read(file)), expected);
    EXPECT_FALSE(EditorWorks(*debug).front()->Changed());
}

// A free mesh's "set" and the map's save write the one field edited: the mesh's running position, which play moves,
// and every other line of the map stay as the file holds them.
TEST_F(EditorRecordSave, AFreeMeshSetAndTheMapSaveWriteOnlyTheFieldEdited)
{
    editor->FormShow(editor.get());
    int32_t slot = mapfreemeshes.Low();
    while (slot <= mapfreemeshes.High() && (mapfreemeshes[slot].name.empty() ||
                                             (mapfreemeshes[slot].rx == mapfreemeshes[slot].x &&
                                              mapfreemeshes[slot].ry == mapfreemeshes[slot].y)))
        ++slot;
    ASSERT_LE(slot, mapfreemeshes.High()) << "a free mesh away from its home in the start map";
    const std::string before = Read("levels/startmap.map");
    freeMesh->Show();
    freeMesh->ComboBox1->SetItemIndex(slot);
    freeMesh->ComboBox1->OnChange(freeMesh->ComboBox1);
    freeMesh->Edit24->SetText(FloatToStr(mapfreemeshes[slot].spd + 1)); // speed
    freeMesh->Button1->Click(); // set
    editor->Save1->Click();
    EXPECT_EQ(LinesThatDiffer(before, Read("levels/startmap.map")).size(), 1u);
    const TLevelData written = ReadMapFile(GamePath("\\levels\\startmap.map"));
    EXPECT_EQ(written.mapfreemeshes[slot].spd, mapfreemeshes[slot].spd);
    EXPECT_NE(written.mapfreemeshes[slot].rx, written.mapfreemeshes[slot].x);
}

} // namespace
