// The editors' work that play sets apart when it replaces the level without waiting (a death): every box that holds a
// value goes apart even when another box of its panel is refused, the name typed in any language goes with the map,
// and work whose files were saved again since it was set apart is never written over them unasked.
#include "AllEditorsFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

class SetApartWork : public AllEditorsFixture {
protected:
    void SetUp() override
    {
        AllEditorsFixture::SetUp();
        editor->FormShow(editor.get());
        editor->Show();
    }
    void TearDown() override
    {
        // Work left apart would be asked about in the next test: No drops it.
        answers.assign(WorkSetApart().size(), mrNo);
        AskAboutWorkSetApart();
        AllEditorsFixture::TearDown();
    }

    // Play leaves the level without waiting for an answer, as at a death.
    static void PlayLeavesTheLevel() { ASSERT_TRUE(MayPlayReplaceLevel(TPlayWaits::No)); }

    // The questions about the work set apart, asked with the answers given; their texts.
    std::vector<std::string> AskWithAnswers(std::deque<TModalResult> given)
    {
        messages.clear();
        answers = std::move(given);
        AskAboutWorkSetApart();
        std::vector<std::string> questions;
        for (const std::string& text : messages)
            if (text.find("has changes that are not saved") != std::string::npos) questions.push_back(text);
        return questions;
    }
};

constexpr const char* cSavedAgain = "saved again after that: Yes writes these older changes over that newer save";

// The map and its cursor cell's script, edited.
void EditTheMap(TForm2& editor, int32_t x, const std::string& script)
{
    levelgrid[x][1].wall = !levelgrid[x][1].wall;
    editor.ScrMemo->SetText(script);
    ASSERT_TRUE(editor.MapChanged());
}

std::string ScriptFile() { return "levels/startmap/script_" + std::to_string(edcurx) + "_" + std::to_string(edcury) + ".txt"; }

// The map and its cursor cell's script, set apart at a death and then edited and saved again in the editor: each work
// play set apart is asked about with the news that its file was saved since; Cancel (the answer without a user) and No
// write nothing over the newer save.
TEST_F(SetApartWork, WorkWhoseFileWasSavedAgainSinceIsNotWrittenOverItUnasked)
{
    EditTheMap(*editor, 1, "older");
    PlayLeavesTheLevel();
    const std::vector<std::string> apart = WorkSetApart();
    ASSERT_EQ(apart.size(), 2u) << "the script and the map";
    EXPECT_THAT(apart[0], testing::StartsWith("The script levels/startmap/script_"));
    EXPECT_EQ(apart[1], "The map \"The Flooded Cellar\" (startmap)");
    EXPECT_THAT(AskWithAnswers({}), testing::ElementsAre(testing::Not(testing::HasSubstr(cSavedAgain))));

    // Edited again and saved: the map's save, the cell script's save.
    EditTheMap(*editor, 2, "newer");
    editor->Save1->Click();
    editor->SpeedButton2->Click();
    ASSERT_FALSE(editor->MapChanged());
    const std::string map = folder.Read("levels/startmap.map");
    const std::string script = folder.Read(ScriptFile());

    const std::vector<std::string> cancelled = AskWithAnswers({});
    ASSERT_EQ(cancelled.size(), 1u) << "Cancel asks no more now";
    EXPECT_THAT(cancelled[0], testing::AllOf(testing::StartsWith(apart[0]), testing::HasSubstr(cSavedAgain)));
    EXPECT_THAT(AskWithAnswers({mrNo, mrNo}),
                testing::ElementsAre(testing::HasSubstr(cSavedAgain), testing::HasSubstr(cSavedAgain)));
    EXPECT_TRUE(WorkSetApart().empty());
    EXPECT_EQ(folder.Read("levels/startmap.map"), map);
    EXPECT_EQ(folder.Read(ScriptFile()), script);
}

// The player light set with its "s" since the map was set apart counts as the map saved again: the set-apart map
// would write its older light back.
TEST_F(SetApartWork, ASideFileOfTheMapSavedSinceCountsAsSavedAgain)
{
    levelgrid[1][1].wall = !levelgrid[1][1].wall;
    PlayLeavesTheLevel();
    editor->Edit35->SetText(editor->Edit35->Text() == "5000" ? "6000" : "5000");
    editor->Button30->Click();
    const std::string light = folder.Read("levels/startmap/lightdata.txt");
    EXPECT_THAT(AskWithAnswers({mrNo}), testing::ElementsAre(testing::HasSubstr(cSavedAgain)));
    EXPECT_EQ(folder.Read("levels/startmap/lightdata.txt"), light);
}

// Work set apart twice, at two deaths, is newer the second time: once the first is written, the second is not said to
// be older, and Yes to both leaves the second's map and script.
TEST_F(SetApartWork, WorkSetApartLaterIsWrittenOverEarlierWorkUnwarned)
{
    EditTheMap(*editor, 3, "first");
    PlayLeavesTheLevel();
    EditTheMap(*editor, 4, "second");
    PlayLeavesTheLevel();
    ASSERT_EQ(WorkSetApart().size(), 4u);
    EXPECT_THAT(AskWithAnswers({mrYes, mrYes, mrYes, mrYes}),
                testing::AllOf(testing::SizeIs(4), testing::Each(testing::Not(testing::HasSubstr(cSavedAgain)))));
    EXPECT_THAT(folder.Read(ScriptFile()), testing::StartsWith("second"));
    const TLevelData written = ReadMapFile(GamePath("\\levels\\startmap.map"));
    EXPECT_EQ(written.levelgrid[4][1].wall, !levelgrid[4][1].wall) << "the second death's edit";
    EXPECT_EQ(written.levelgrid[3][1].wall, levelgrid[3][1].wall) << "the first one's, which the second had not";
}

// The boxes of a record typed into: the first whole-number box refused, the others changed within their range.
struct TTypedBoxes {
    TEdit* Refused = nullptr;
    std::string RefusedCaption;
    std::map<TEdit*, std::pair<std::string, std::string>> Changed; // box: caption, text typed
};

TTypedBoxes TypeIntoRecord(const TRecordPart& record)
{
    TTypedBoxes typed;
    for (const TBoundControl& control : record.Controls()) {
        auto* box = dynamic_cast<TEdit*>(control.Control);
        int32_t value = 0;
        if (control.Role != TBoundRole::Field || !control.Whole || !box || !box->Visible() ||
            !TryStrToInt(box->Text(), value))
            continue;
        if (!typed.Refused) {
            typed.Refused = box;
            typed.RefusedCaption = control.Caption;
            box->SetText("x");
            continue;
        }
        const std::string text = std::to_string(value < control.Range.Hi ? value + 1 : value - 1);
        box->SetText(text);
        typed.Changed[box] = {control.Caption, text};
    }
    return typed;
}

// Every record of every editor window's work on the level, found from the program, with a box refused and the others
// changed when play leaves the level: the changed boxes go apart with the map, the refused one is said and left out.
// Yes writes the map; read again, each editor shows every changed box as typed, but those the message names (a value
// that a rule of its record refuses, such as a door face of 1 degree). The windows with work on the level in two
// shares, so that each test stays short: window i in share i % 2.
class SetApartWorkShare : public SetApartWork, public testing::WithParamInterface<int> {
protected:
    std::vector<TForm*> Share()
    {
        std::vector<TForm*> share;
        int i = 0;
        for (TForm* window : EditorWindows()) {
            const std::vector<TEditorWork*> works = EditorWorks(*window);
            if (std::none_of(works.begin(), works.end(), [](const TEditorWork* work) { return work->OfTheLevel(); }))
                continue;
            if (i++ % 2 == GetParam()) share.push_back(window);
        }
        return share;
    }
};

INSTANTIATE_TEST_SUITE_P(LevelWindows, SetApartWorkShare, testing::Values(0, 1));

TEST_P(SetApartWorkShare, EveryLevelRecordKeepsItsBoxesThatHoldValuesWhenOneIsRefusedAsPlayLeaves)
{
    // The cursor cell's boxes are typed into at (5, 5), which the map read again shows too.
    const auto cursorOnTheCell = [this] {
        edcurx = edselx = edcury = edsely = 5;
        editor->showcelldata();
    };
    cursorOnTheCell();
    std::map<const TRecordPart*, TTypedBoxes> typed;
    for (TForm* window : Share()) {
        window->Show();
        for (TEditorWork* work : EditorWorks(*window)) {
            if (!work->OfTheLevel()) continue;
            for (TRecordPart* record : work->Records()) {
                ShowFirstRecord(*record);
                TTypedBoxes boxes = TypeIntoRecord(*record);
                if (boxes.Refused && !boxes.Changed.empty()) typed[record] = std::move(boxes);
            }
        }
    }
    ASSERT_GE(typed.size(), 2u) << "the map's properties, cell and free sprite, a light slot; a free mesh, a wanderer";

    messages.clear();
    PlayLeavesTheLevel();
    std::string said;
    for (const std::string& text : messages) said += text + "\n";
    ASSERT_EQ(WorkSetApart().size(), 1u);
    ASSERT_EQ(AskWithAnswers({mrYes}).size(), 1u);
    // Read as the game reads a map: the open editors show it.
    LoadMap(GamePath("\\levels\\startmap.map"));
    cursorOnTheCell();

    for (const auto& [record, boxes] : typed) {
        SCOPED_TRACE(boxes.RefusedCaption);
        EXPECT_THAT(said, testing::HasSubstr("\n" + boxes.RefusedCaption + ": "));
        EXPECT_NE(boxes.Refused->Text(), "x");
        int kept = 0;
        for (const auto& [box, typedBox] : boxes.Changed) {
            const auto& [caption, text] = typedBox;
            if (box->Text() == text) ++kept;
            else EXPECT_THAT(said, testing::HasSubstr("\n" + caption + ": ")) << caption << " is neither kept nor said";
        }
        EXPECT_GT(kept, 0) << "no box of the record was kept";
    }
}

// A map name typed in another language than the game's goes apart with the map and into that language's name file.
TEST_F(SetApartWork, ANameTypedInAnotherLanguageGoesIntoItsFile)
{
    editor->ComboBox10->SetText("ru");
    editor->ComboBox10->OnChange(editor->ComboBox10);
    editor->Edit49->SetText("Затопленный погреб");
    PlayLeavesTheLevel();
    ASSERT_EQ(AskWithAnswers({mrYes}).size(), 1u);
    EXPECT_EQ(folder.Read("levels/startmap/mapname_ru.txt"), "Затопленный погреб\r\n");
    EXPECT_EQ(folder.Read("levels/startmap/mapname_en.txt").rfind("The Flooded Cellar", 0), 0u);
}

} // namespace
