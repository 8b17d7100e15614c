// The map editor's menus and map-wide commands, and what it exports: the map picture and the monster and card
// tables as a spreadsheet (through a recording program, and as a workbook file read back).
#include "EditorFixture.h"

#include "UGH_levelplay.h"

#include "UFreeMeshEd.h"
#include "UGHLSourc.h"
#include "UGHMonsterlist.h"

#include "Menus.h"
#include "Raises.h"
#include "RecordingSpreadsheet.h"
#include "ShellOpen.h"
#include "SpreadsheetApp.h"
#include "SysUtils.h"
#include "VirtualKeys.h"
#include "ZipEntries.h"
#include "ZODLog.h"

#include <gmock/gmock.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>

namespace {

class MapEditorCommands : public EditorFixture {
protected:
    // The file dialogs answer name (cancel when none) and are recorded.
    void AnswerFileDialogs(std::optional<std::string> name)
    {
        SetFileDialogHook([this, name](const TFileDialogRequest& request, std::string& chosen) {
            dialogs.push_back(request);
            if (name) chosen = *name;
            return name.has_value();
        });
    }
    // The questions are answered with answer and recorded with the other messages.
    void AnswerQuestions(TModalResult answer)
    {
        SetMessageBoxHook([this, answer](const TMessageBoxRequest& request) {
            messages.push_back(request.Text);
            boxes.push_back(request);
            return request.Buttons == mbsOK ? mrOk : answer;
        });
    }
    // A click of the left button on cell (x, y) of the view, painting it with the tool as the user does.
    void ClickCell(int32_t x, int32_t y)
    {
        const int32_t px = 40 * (x - edscrollx) + 20, py = 40 * (mapmaxy - y - edscrolly) + 20;
        editor->Image1MouseDown(editor->Image1, mbLeft, TShiftState{}, px, py);
        editor->Image1MouseUp(editor->Image1, mbLeft, TShiftState{}, px, py);
    }
    // The user clears a wall of the border with the clear tool.
    void ClearABorderWall()
    {
        ASSERT_TRUE(levelgrid[0][0].wall);
        editor->SpeedButton22->Click();
        ClickCell(0, 0);
        ASSERT_FALSE(levelgrid[0][0].wall);
        ASSERT_TRUE(levelgrid[0][0].passable);
    }
    // The files of a level's folder by name, with their bytes (folders left out).
    std::map<std::string, std::string> Listing(const std::string& id) const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path / "levels" / id))
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = folder.Read("levels/" + id + "/" + entry.path().filename().string());
        return files;
    }
    std::vector<TFileDialogRequest> dialogs;
    std::vector<TMessageBoxRequest> boxes;
};

const char* const cMapFilter = "Map files (*.map)|*.map|All files (*.*)|*.*";

} // namespace

// The menu entries with their shortcuts reach the commands: Ctrl+S writes the map's own file, and asks for one
// when the map has none (a new map), Ctrl+O asks for a map file (the load going on as after a cancel), Ctrl+N
// empties the level, Ctrl+B builds it.
TEST_F(MapEditorCommands, ShortcutsRunTheFileAndMapCommands)
{
    AnswerFileDialogs(std::nullopt);
    levelgrid[2][2].textid = 4321;
    ASSERT_TRUE(editor->IsShortCut('S', TShiftState{ssCtrl}));
    EXPECT_TRUE(dialogs.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"save complete: levels/startmap.map"});
    EXPECT_EQ(ReadMapFile(GamePath("\\levels\\startmap.map")).levelgrid[2][2].textid, 4321);
    mapid = "unsaved";
    ASSERT_TRUE(editor->IsShortCut('S', TShiftState{ssCtrl}));
    mapid = "startmap";
    ASSERT_TRUE(editor->IsShortCut('O', TShiftState{ssCtrl}));
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[0].Kind, fdSave);
    EXPECT_EQ(dialogs[1].Kind, fdOpen);
    for (const TFileDialogRequest& request : dialogs) {
        EXPECT_EQ(request.Filter, cMapFilter);
        EXPECT_EQ(request.DefaultExt, "map");
        EXPECT_EQ(request.FileName, GamePath("\\levels\\")) << "the dialogs open in the levels folder";
    }
    levelgrid[3][3].wall = true;
    levelgrid[3][3].passable = false;
    ASSERT_TRUE(editor->IsShortCut('B', TShiftState{ssCtrl}));
    EXPECT_NE(cellwalls[3][3], nullptr);
    AnswerQuestions(mrNo); // the new wall is not saved
    ASSERT_TRUE(editor->IsShortCut('N', TShiftState{ssCtrl}));
    EXPECT_FALSE(levelgrid[3][3].wall);
    EXPECT_TRUE(levelgrid[0][3].wall); // the border of a cleared level
}

// Save asks before replacing a file, saying what it replaces: No leaves it byte for byte, Yes writes the map with the
// editor's free meshes; a new name is written without a question. "save complete" follows each save.
TEST_F(MapEditorCommands, SaveAsksBeforeReplacingAFile)
{
    const std::string existing = GamePath("\\levels\\startmap.map");
    const std::string before = folder.Read("levels/startmap.map");
    mapfreemeshes[7].enabled = true;
    mapfreemeshes[7].name = "pillar";
    levelgrid[2][2].textid = 4321;
    AnswerFileDialogs(existing);
    AnswerQuestions(mrNo);
    editor->SpeedButton4->Click();
    EXPECT_EQ(messages, std::vector<std::string>{
                            "levels/startmap.map holds a level already. Saving replaces it whole: the map file. Overwrite?"});
    EXPECT_EQ(folder.Read("levels/startmap.map"), before);

    AnswerQuestions(mrYes);
    editor->SpeedButton4->Click();
    EXPECT_NE(folder.Read("levels/startmap.map"), before);
    const TLevelData saved = ReadMapFile(existing);
    EXPECT_EQ(saved.levelgrid[2][2].textid, 4321);
    EXPECT_EQ(saved.mapfreemeshes[7].name, "pillar");

    EXPECT_EQ(messages.back(), "save complete: levels/startmap.map");

    messages.clear();
    AnswerFileDialogs(GamePath("\\levels\\copy.map"));
    editor->SpeedButton4->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"save complete: levels/copy.map, and the level's 10 files from "
                                                 "levels/startmap"});
    EXPECT_EQ(ReadMapFile(GamePath("\\levels\\copy.map")).levelgrid[2][2].textid, 4321);
}

// Saved over a level of many files, the word that the save is done names each file whole: where the list runs long,
// the files beyond it are counted, and the message box never cuts a path in its middle.
TEST_F(MapEditorCommands, TheWordAfterASaveOverALevelOfManyFilesNamesEachWhole)
{
    AnswerFileDialogs(GamePath("\\levels\\map_0.map"));
    AnswerQuestions(mrYes);
    editor->SpeedButton4->Click();
    ASSERT_FALSE(messages.empty());
    const std::string said = messages.back();
    ASSERT_THAT(said, testing::StartsWith("save complete: levels/map_0.map"));
    EXPECT_THAT(said, testing::Not(testing::HasSubstr("..."))) << said;
    EXPECT_THAT(said, testing::HasSubstr(" more files")) << said;
    // Each path it names is a whole one: the map, a file of its folder, or the folder the level came from.
    const std::regex path(R"(levels/[^ ,;]*)");
    int paths = 0;
    for (std::sregex_iterator it(said.begin(), said.end(), path), end; it != end; ++it, ++paths) {
        const std::string named = it->str();
        EXPECT_TRUE(named == "levels/map_0.map" || named == "levels/startmap" ||
                    (named.starts_with("levels/map_0/") && named.ends_with(".txt")))
            << named << " in " << said;
    }
    EXPECT_GT(paths, 2) << said;
}

// A cancelled load still builds the level from the tables and puts the player on its start; the boxes show the
// map's skybox, id and size. A chosen map is read first. No to the question takes the wall away from the level the
// player walks in.
TEST_F(MapEditorCommands, LoadRebuildsAndReturnsToTheStartEvenWhenCancelled)
{
    for (const std::optional<std::string>& chosen : {std::optional<std::string>(), std::optional<std::string>(GamePath("\\levels\\map_0.map"))}) {
        playerx = playery = 1;
        levelgrid[startx][starty + 1].wall = true;
        levelgrid[startx][starty + 1].passable = false;
        const int32_t wallx = startx, wally = starty + 1;
        AnswerFileDialogs(chosen);
        AnswerQuestions(mrNo); // the wall is not saved
        editor->Open1->Click();
        const std::string expectedId = chosen ? "map_0" : "startmap";
        EXPECT_EQ(mapid, expectedId);
        EXPECT_EQ(playerx, startx);
        EXPECT_EQ(playery, starty);
        EXPECT_FALSE(levelgrid[wallx][wally].wall);
        if (!chosen) {
            EXPECT_EQ(cellwalls[wallx][wally], nullptr);
        }
        EXPECT_EQ(editor->Edit23->Text(), expectedId);
        EXPECT_EQ(editor->Edit26->Text(), IntToStr(mapmaxx));
        EXPECT_EQ(editor->Edit27->Text(), IntToStr(mapmaxy));
        EXPECT_EQ(editor->Edit25->Text(), folder.Read("levels/" + expectedId + "/skybox.txt").substr(0, 1));
    }
}

// No to the question puts the map as stored back into the level the player walks in: a wall the editor placed
// goes from the cells and from the built level; what play changed of the level stays; no file is written.
TEST_F(MapEditorCommands, NoPutsTheStoredMapBackIntoTheRunningLevel)
{
    const int32_t x = startx, y = starty + 1;
    ASSERT_FALSE(levelgrid[x][y].wall);
    const lcell floor = levelgrid[x][y];
    const std::string map = folder.Read("levels/startmap.map");
    main->BuildLevel();
    {
        // Play changes a cell the editor does not touch.
        TPlayChange<lcell> played = PlayOnCell(2, 2);
        played->textid = 77;
    }
    editor->Show();
    editor->SpeedButton15->Click(); // the wall tool
    ClickCell(x, y);
    ASSERT_TRUE(levelgrid[x][y].wall);
    ASSERT_TRUE(editor->IsShortCut('B', TShiftState{ssCtrl}));
    ASSERT_NE(cellwalls[x][y], nullptr);

    AnswerQuestions(mrNo);
    editor->Close();
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(levelgrid[x][y].wall, floor.wall);
    EXPECT_EQ(levelgrid[x][y].passable, floor.passable);
    EXPECT_EQ(cellwalls[x][y], nullptr) << "the level was built again";
    EXPECT_EQ(levelgrid[2][2].textid, 77) << "play's change stays";
    EXPECT_FALSE(editor->MapChanged());
    EXPECT_EQ(folder.Read("levels/startmap.map"), map);
}

// A map that cannot be read is refused naming its file, and the level stays as it was stored (No dropped the
// edit).
TEST_F(MapEditorCommands, AnUnreadableMapIsRefusedAndChangesNothing)
{
    folder.Write("levels/bad.map", "22\nbad\nnot a number\n");
    // The level as built, which it is again after the edit is dropped.
    main->BuildLevel();
    const TLevelData before = CurrentLevelData();
    levelgrid[3][3].textid = 999;
    AnswerFileDialogs(GamePath("\\levels\\bad.map"));
    AnswerQuestions(mrNo); // the edit is not saved
    EXPECT_THAT(MessageOf<EGameDataError>([&] { editor->Open1->Click(); }), testing::HasSubstr("bad.map"));
    EXPECT_TRUE(CurrentLevelData() == before);
}

// "Auto" numbers the cells of the used grid x outer, "no f/c" takes every floor and ceiling away, "auto
// floor/ceil" places them where the player can stand: each behind its question, Cancel changing nothing.
TEST_F(MapEditorCommands, BulkCellCommandsAskFirst)
{
    mapmaxx = 2;
    mapmaxy = 1;
    main->ClearLevel(); // a border of walls, no floors
    levelgrid[1][1].passable = true;
    levelgrid[1][0].floor = levelgrid[2][1].ceil = true;
    levelgrid[3][0].textid = -7; // outside the used grid
    struct TCase {
        TButton* TForm2::*button;
        const char* question;
    };
    const TCase cases[] = {
        {&TForm2::Button22, "Are you sure you want to set cellid automatically?"},
        {&TForm2::Button23, "Are you sure you want to remove all floors and ceilings?"},
        {&TForm2::Button24, "Are you sure you want to set floor and ceilings automatically?"},
    };
    for (const TCase& c : cases) {
        const TLevelData before = CurrentLevelData();
        messages.clear();
        AnswerQuestions(mrCancel);
        (editor.get()->*c.button)->Click();
        EXPECT_EQ(messages, std::vector<std::string>{c.question});
        EXPECT_TRUE(CurrentLevelData() == before) << c.question;
        AnswerQuestions(mrYes);
        (editor.get()->*c.button)->Click();
        EXPECT_FALSE(CurrentLevelData() == before) << c.question;
        if (c.question == cases[0].question) {
            const int32_t expected[3][2] = {{1, 2}, {3, 4}, {5, 6}};
            for (int32_t x = 0; x <= 2; ++x)
                for (int32_t y = 0; y <= 1; ++y) EXPECT_EQ(levelgrid[x][y].textid, expected[x][y]) << x << "," << y;
            EXPECT_EQ(levelgrid[3][0].textid, -7);
        } else if (c.question == cases[1].question) {
            for (int32_t x = 0; x <= 2; ++x)
                for (int32_t y = 0; y <= 1; ++y) EXPECT_FALSE(levelgrid[x][y].floor || levelgrid[x][y].ceil);
        } else {
            EXPECT_TRUE(levelgrid[1][1].floor && levelgrid[1][1].ceil);
            EXPECT_FALSE(levelgrid[0][0].floor || levelgrid[0][0].ceil); // a wall of the border
        }
    }
}

// "clr empt." gives every unnamed cell sprite the name "0" (no sprite) and leaves the others alone.
TEST_F(MapEditorCommands, ClearEmptyNamesTheEmptySprites)
{
    levelgrid[1][1].spritename = "";
    levelgrid[2][1].spritename = "spr_grass";
    editor->Button32->Click();
    EXPECT_EQ(levelgrid[1][1].spritename, "0");
    EXPECT_EQ(levelgrid[2][1].spritename, "spr_grass");
}

// Shadow casting: the selection's walls cast and its other cells stop, whichever corner the cursor is at;
// "Remove shadowcasting" clears the whole grid, beyond the used part too.
TEST_F(MapEditorCommands, ShadowCommands)
{
    for (auto& column : levelgrid)
        for (lcell& cell : column) cell.shcast = true, cell.wall = false;
    levelgrid[4][2].wall = true;
    edcurx = 5, edcury = 3;
    edselx = 4, edsely = 2;
    levelgrid[3][3].shcast = true;
    editor->Makeselectioncastshadows1->Click();
    EXPECT_TRUE(levelgrid[4][2].shcast);
    for (const auto& [x, y] : {std::pair{4, 3}, std::pair{5, 2}, std::pair{5, 3}}) EXPECT_FALSE(levelgrid[x][y].shcast);
    EXPECT_TRUE(levelgrid[3][3].shcast);
    EXPECT_TRUE(levelgrid[6][2].shcast);
    editor->Removeshadowcasting1->Click();
    for (auto& column : levelgrid)
        for (const lcell& cell : column) ASSERT_FALSE(cell.shcast);
    EXPECT_FALSE(levelgrid[100][100].shcast);
}

// The copy buffer's dump: one key=value line per field in its order, Booleans as -1 and 0.
TEST_F(MapEditorCommands, BufferedCellDataListsTheCopyBuffer)
{
    // Text typed into the memo is asked about before the dump replaces it.
    editor->ScrMemo->Lines()->Add("old text");
    AnswerQuestions(mrNo);
    editor->BufferedCellData1->Click();
    EXPECT_EQ(boxes.size(), 1u);
    const std::vector<std::string> cleared = {
        "passable=0", "wall=0", "floor=0", "ceil=0", "chest=0", "chestno=0", "door=0", "doorno=0",
        "trap=0", "traptype=0", "power=0", "textid=0", "spritename=", "cco=", "fco=", "wco=", "wmo=", "ta=0",
        "ra=0", "pa=0", "dx=0", "dy=0", "dz=0"};
    std::vector<std::string> lines;
    for (int i = 0; i < editor->ScrMemo->Lines()->Count(); ++i) lines.push_back(editor->ScrMemo->Lines()->Strings(i));
    EXPECT_EQ(lines, cleared);

    edcellbuf.passable = edcellbuf.door = true;
    edcellbuf.chestno = -3;
    edcellbuf.spritename = "spr_sign";
    edcellbuf.wmo = "m_arch";
    edcellbuf.dz = 12;
    editor->BufferedCellData1->Click();
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(0), "passable=-1");
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(5), "chestno=-3");
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(6), "door=-1");
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(12), "spritename=spr_sign");
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(16), "wmo=m_arch");
    EXPECT_EQ(editor->ScrMemo->Lines()->Strings(22), "dz=12");
}

// "Auto Get Door Angles" turns every door of the used grid to its passage and leaves a door in the open alone;
// "Random" makes a level whose doors already face theirs, and builds it.
TEST_F(MapEditorCommands, DoorAnglesFollowTheirPassages)
{
    mapmaxx = 6;
    mapmaxy = 6;
    main->ClearLevel(); // open inside its border
    // (2, 2) between walls left and right, (4, 4) between walls above and below, (4, 2) in the open.
    for (const auto& [x, y] : {std::pair{1, 2}, std::pair{3, 2}, std::pair{4, 3}, std::pair{4, 5}}) {
        levelgrid[x][y].wall = true;
        levelgrid[x][y].passable = false;
    }
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{4, 4}, std::pair{4, 2}}) {
        levelgrid[x][y].door = true;
        levelgrid[x][y].doorface = 45;
    }
    editor->AutoGetDoorAngles1->Click();
    EXPECT_EQ(levelgrid[2][2].doorface, 0);
    EXPECT_EQ(levelgrid[4][4].doorface, 90);
    EXPECT_EQ(levelgrid[4][2].doorface, 45);

    const TLevelData before = CurrentLevelData();
    levelno = 2;
    AnswerQuestions(mrNo); // the doors turned are not saved
    editor->Random1->Click();
    EXPECT_FALSE(CurrentLevelData() == before);
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) {
            if (!levelgrid[x][y].door) continue;
            const int32_t face = levelgrid[x][y].doorface;
            setcelldoorface(x, y);
            EXPECT_EQ(levelgrid[x][y].doorface, face) << x << "," << y;
        }
    bool built = false;
    for (int32_t x = 0; x <= mapmaxx; ++x)
        for (int32_t y = 0; y <= mapmaxy; ++y) built = built || cellwalls[x][y] != nullptr;
    EXPECT_TRUE(built);
}

// "Toggle Edit View" flips the game's edit view; Help asks the desktop to open the scripting reference, and says
// so when it does not show.
TEST_F(MapEditorCommands, EditViewAndHelp)
{
    editview = false;
    editor->ToggleEditView1->Click();
    EXPECT_TRUE(editview);
    editor->ToggleEditView1->Click();
    EXPECT_FALSE(editview);

    // The desktop opens the document; when nothing opens it, or the opener cannot start, or the document is
    // missing, a message names the file.
    const std::string reference = GamePath("\\scripting_ref.docx");
    struct TCase {
        bool Starts, Opened, Present;
        std::string Message;
    };
    const TCase cases[] = {{true, true, true, ""},
                           {true, false, true, "No program opened the scripting reference " + reference + "."},
                           {false, false, true, "No program opened the scripting reference " + reference + "."},
                           {true, true, false, "The scripting reference " + reference + " is missing."}};
    for (const TCase& c : cases) {
        std::vector<std::string> opened;
        SetShellOpenHook([&](const std::string& fileName, const TShellOpenDone& done) {
            opened.push_back(fileName);
            if (c.Starts) done(c.Opened);
            return c.Starts;
        });
        if (!c.Present) std::filesystem::remove(reference);
        messages.clear();
        editor->Scriptingreference1->Click();
        SetShellOpenHook(nullptr);
        EXPECT_EQ(opened, c.Present ? std::vector<std::string>{reference} : std::vector<std::string>{});
        EXPECT_EQ(messages, c.Message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Message});
    }
}

// "save complete" follows the editor's save, and only it: the game's own save of the map, as a saved game
// writes it, shows nothing while the editor is open.
TEST_F(MapEditorCommands, SaveCompleteFollowsTheEditorsSaveOnly)
{
    AnswerFileDialogs(GamePath("\\levels\\new.map"));
    AnswerQuestions(mrYes);
    editor->SpeedButton4->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"save complete: levels/new.map, and the level's 10 files from levels/startmap"});
    messages.clear();
    editor->Show();
    SaveMap(folder / "saved.map", false);
    editor->Hide();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(std::filesystem::exists(folder / "saved.map"));
}

// The level of a saved game holds the state of play, which cannot be told from the design: before the map is
// saved the editor says so and offers to read the map file again. Cancel writes nothing, Yes reads the map file
// (the level as designed, without the edits) and writes nothing, No saves the level as it is.
TEST_F(MapEditorCommands, SavingTheLevelOfASavedGameAsksFirst)
{
    const std::string file = GamePath("\\levels\\startmap.map");
    const std::vector<char> designed = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    const auto fileNow = [&] {
        std::ifstream in(file, std::ios::binary);
        return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // A game saved with a chest opened, and read back.
    const int32_t x = 1, y = 1;
    levelgrid[x][y].chest = true;
    levelgrid[x][y].passable = true;
    WriteSaveSet(playerlightdata, 0);
    LoadMap(file);
    ReadSaveSet();
    ASSERT_TRUE(levelgrid[x][y].chest && levelgrid[x][y].passable);

    editor->Show();
    AnswerQuestions(mrCancel);
    editor->Save1->Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text.rfind("The map \"The Flooded Cellar\" (startmap) has been played: ", 0), 0u)
        << boxes[0].Text;
    EXPECT_NE(boxes[0].Text.find("levels/startmap.map"), std::string::npos) << boxes[0].Text;
    EXPECT_EQ(boxes[0].Buttons, mbsYesNoCancel);
    EXPECT_EQ(fileNow(), designed);

    AnswerQuestions(mrYes);
    editor->Save1->Click();
    EXPECT_EQ(fileNow(), designed);
    EXPECT_FALSE(levelgrid[x][y].chest) << "the map file read again";
    boxes.clear();
    editor->Save1->Click();
    ASSERT_EQ(boxes.size(), 1u) << "a map read from its file is saved without the question";
    EXPECT_EQ(boxes[0].Text, "save complete: levels/startmap.map");

    levelgrid[x][y].chest = true;
    WriteSaveSet(playerlightdata, 0);
    ReadSaveSet();
    boxes.clear();
    AnswerQuestions(mrNo);
    editor->Save1->Click();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, "save complete: levels/startmap.map");
    EXPECT_TRUE(ReadMapFile(file).levelgrid[x][y].chest) << "saved as it is";
    editor->Hide();
}

// An edited map is not replaced or left without a question naming it (Yes, No, Cancel) before a map is
// opened, a new one made or one generated, and before the editor closes. Cancel keeps the edit and the window,
// No goes on without saving; a map without edits is replaced without a question.
const char* const cUnsavedMapQuestion =
    "The map \"The Flooded Cellar\" (startmap) has changes that are not saved. Save them?";

// The commands that replace the shown map, each a case of its own (every one opens and builds maps).
class MapEditorReplacing : public MapEditorCommands, public testing::WithParamInterface<TMenuItem* TForm2::*> {};

TEST_P(MapEditorReplacing, AnEditedMapIsReplacedOnlyAfterItsQuestion)
{
    TMenuItem* const item = editor.get()->*GetParam();
    const std::string name = item->Caption();
    ClearABorderWall();
    const TLevelData edited = CurrentLevelData();
    AnswerFileDialogs(GamePath("\\levels\\startmap.map"));
    AnswerQuestions(mrCancel);
    item->Click();
    ASSERT_EQ(boxes.size(), 1u) << name;
    EXPECT_EQ(boxes[0].Text, cUnsavedMapQuestion);
    EXPECT_EQ(boxes[0].Buttons, mbsYesNoCancel);
    EXPECT_EQ(boxes[0].Caption, Application ? Application->Title() : std::string());
    EXPECT_TRUE(dialogs.empty()) << name;
    EXPECT_TRUE(CurrentLevelData() == edited) << name << ": Cancel keeps the edit";

    AnswerQuestions(mrNo);
    item->Click();
    EXPECT_FALSE(CurrentLevelData() == edited) << name;
}
INSTANTIATE_TEST_SUITE_P(Commands, MapEditorReplacing,
                         testing::Values(&TForm2::Open1, &TForm2::New1, &TForm2::Random1),
                         [](const testing::TestParamInfo<TMenuItem* TForm2::*>& info) {
                             return std::string(std::array{"Open", "New", "Random"}[info.index]);
                         });

TEST_F(MapEditorCommands, ReplacingOrClosingAnEditedMapAsksToSaveItFirst)
{
    const std::string cQuestion = cUnsavedMapQuestion;
    AnswerFileDialogs(GamePath("\\levels\\startmap.map"));
    AnswerQuestions(mrCancel);
    editor->Open1->Click();
    EXPECT_TRUE(boxes.empty()) << "nothing edited";

    // No, then the open dialog cancelled: no other map is read, but the edit is dropped: the wall is back and the
    // next Open asks nothing.
    ClearABorderWall();
    AnswerQuestions(mrNo);
    AnswerFileDialogs(std::nullopt);
    boxes.clear();
    editor->Open1->Click();
    editor->Open1->Click();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(levelgrid[0][0].wall);
    AnswerFileDialogs(GamePath("\\levels\\startmap.map"));
    editor->Open1->Click();

    // Closing the shown editor: Cancel keeps it open with the edit; F4 asks the same; No closes it.
    editor->Show();
    ClearABorderWall();
    boxes.clear();
    AnswerQuestions(mrCancel);
    editor->Close1->Click();
    uint16_t f4 = VK_F1 + 3;
    editor->FormKeyUp(editor.get(), f4, TShiftState{});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Text, cQuestion);
    EXPECT_TRUE(editor->Visible());
    EXPECT_FALSE(levelgrid[0][0].wall);
    AnswerQuestions(mrNo);
    editor->Close1->Click();
    EXPECT_FALSE(editor->Visible());
    EXPECT_EQ(editor->Close1->Caption(), "Close");
    EXPECT_EQ(editor->Close1->Parent(), editor->FileMenu);
}

// A map the game reads while the editor is open (a level change) shows in its panels and counts as unchanged:
// nothing is asked before it is replaced.
TEST_F(MapEditorCommands, AMapTheGameReadsShowsInTheOpenEditor)
{
    editor->Show();
    ClearABorderWall();
    LoadMap(GamePath("\\levels\\map_0.map"));
    EXPECT_EQ(editor->Edit23->Text(), "map_0");
    EXPECT_EQ(editor->Edit9->Text(), IntToStr(startx));
    AnswerQuestions(mrCancel);
    editor->New1->Click();
    editor->Hide();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(mapid, "");
}

// The views of the level in the other editors follow a map read in its place (here by the game): the monster list
// ticks the new map's monsters, and its Save writes what it shows; the light-source and free-mesh editors show the
// new map's slot they showed.
TEST_F(MapEditorCommands, TheLevelsOtherViewsShowTheMapReadInItsPlace)
{
    std::unique_ptr<TForm13, TFreeDeleter> list(new TForm13(nullptr));
    std::unique_ptr<TForm17, TFreeDeleter> lights(new TForm17(nullptr));
    std::unique_ptr<TForm16, TFreeDeleter> meshes(new TForm16(nullptr));
    Form13 = list.get();
    Form17 = lights.get();
    Form16 = meshes.get();
    // The globals let go of the windows however the test ends: a later map read must not reach them.
    struct TForgetViews {
        ~TForgetViews() { Form13 = nullptr, Form16 = nullptr, Form17 = nullptr; }
    } forgetViews;
    list->Button1->Click();
    lights->Edit0->SetText("2");
    lights->Button1->Click();
    meshes->FormShow(meshes.get());
    meshes->ComboBox1->SetItemIndex(3);
    meshes->ComboBox1Change(meshes.get());
    const auto ticks = [&list] {
        std::vector<bool> ticked;
        for (int i = 0; i < list->CheckListBox1->Items()->Count(); ++i) ticked.push_back(list->CheckListBox1->Checked(i));
        return ticked;
    };
    const std::vector<bool> before = ticks();

    LoadMap(GamePath("\\levels\\map_0.map"));
    const std::vector<bool> flags(mapmonsters.begin(), mapmonsters.end());
    ASSERT_NE(flags, before) << "the maps must allow other monsters";
    EXPECT_EQ(ticks(), flags);
    EXPECT_EQ(lights->Edit13->Text(), IntToStr(levellights[2].x));
    EXPECT_EQ(lights->Edit21->Text(), IntToStr(levellights[2].lgroup));
    EXPECT_EQ(meshes->Edit1->Text(), IntToStr(mapfreemeshes[3].x));
    EXPECT_EQ(meshes->Edit7->Text(), mapfreemeshes[3].name);
    messages.clear();
    list->Button2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/map_0/monsterlist.txt."});
    std::vector<std::string> written;
    for (bool flag : ticks()) written.push_back(flag ? "-1" : "0");
    TLineBuffer file;
    file.LoadFromFile(GamePath("\\levels\\map_0\\monsterlist.txt"));
    for (int i = 0; i < file.Count() && i < static_cast<int>(written.size()); ++i)
        EXPECT_EQ(file.ReadTextLine(i), written[static_cast<std::size_t>(i)]) << i;
}

// A generated map is a level of its own: no roaming monster of the map before stays on it (one far out on the
// larger map before would stand outside the smaller generated one).
TEST_F(MapEditorCommands, RandomLeavesNoWandererOfTheMapBefore)
{
    wanderers[5].enabled = true;
    wanderers[5].x = wanderers[5].y = 90;
    levelno = 2;
    AnswerQuestions(mrNo);
    editor->Random1->Click();
    for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i) EXPECT_FALSE(wanderers[i].enabled) << i;
}

// Yes saves first: the map goes to its own file (a map without one to the file chosen), then the command goes on.
// A save that is not done (its dialog cancelled) stops the command.
TEST_F(MapEditorCommands, YesToTheQuestionSavesTheEditFirst)
{
    ClearABorderWall();
    AnswerQuestions(mrYes);
    AnswerFileDialogs(std::nullopt);
    editor->New1->Click();
    EXPECT_TRUE(dialogs.empty()) << "the map's own file";
    EXPECT_EQ(messages.back(), "save complete: levels/startmap.map");
    EXPECT_EQ(mapid, "") << "emptied after the save";
    const TLevelData saved = ReadMapFile(GamePath("\\levels\\startmap.map"));
    EXPECT_TRUE(saved.levelgrid[0][0].passable && !saved.levelgrid[0][0].wall);

    // The emptied map has no file: Yes chooses one. Its dialog cancelled, the save did not happen: the question
    // comes again, and Mend keeps the map to be saved later.
    ClearABorderWall();
    SetMessageBoxHook([this](const TMessageBoxRequest& request) {
        messages.push_back(request.Text);
        boxes.push_back(request);
        const bool again = request.Text.find(" was not saved") != std::string::npos ||
                           request.Text.find("were not saved") != std::string::npos;
        return request.Buttons == mbsOK ? mrOk : again ? mrCancel : mrYes;
    });
    editor->New1->Click();
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_FALSE(levelgrid[0][0].wall) << "the save was cancelled: nothing replaced";
    AnswerFileDialogs(GamePath("\\levels\\kept.map"));
    editor->New1->Click();
    EXPECT_EQ(messages.back(), "save complete: levels/kept.map, levels/kept/lightdata.txt");
    const TLevelData kept = ReadMapFile(GamePath("\\levels\\kept.map"));
    EXPECT_EQ(kept.mapid, "kept");
    EXPECT_TRUE(kept.levelgrid[0][0].passable && !kept.levelgrid[0][0].wall);
}

// Save as under a new file name: the map takes the name as its id and its side files along into that id's
// folder, so that later saves of scripts and light change the new map's files, not the old map's. A name that is
// no map id is refused and nothing is written.
TEST_F(MapEditorCommands, SaveAsGivesTheMapTheIdOfItsNameAndItsOwnFolder)
{
    namespace fs = std::filesystem;
    const auto listing = [this](const std::string& id) { return Listing(id); };
    const auto shipped = listing("startmap");
    AnswerQuestions(mrYes);
    AnswerFileDialogs(folder / "levels/h test.map");
    editor->SpeedButton4->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::HasSubstr("\"h test\""));
    EXPECT_FALSE(fs::exists(folder.path / "levels" / "h test.map"));
    EXPECT_EQ(mapid, "startmap");
    // A file where the new folder would go: the side files cannot come along, and the map is not saved.
    folder.Write("levels/blocked", "");
    messages.clear();
    AnswerFileDialogs(folder / "levels/blocked.map");
    editor->SpeedButton4->Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::HasSubstr("levels/blocked"));
    EXPECT_FALSE(fs::exists(folder.path / "levels" / "blocked.map"));
    EXPECT_EQ(mapid, "startmap");
    // The map file cannot be written (a folder in its place): nothing is written, no folder is made for the side
    // files, and a folder that was there keeps what it held.
    for (const bool folderThere : {false, true}) {
        SCOPED_TRACE(folderThere);
        if (folderThere) folder.Write("levels/clash/notes.txt", "mine");
        fs::create_directories(folder.path / "levels/clash.map");
        AnswerFileDialogs(folder / "levels/clash.map");
        messages.clear();
        editor->SpeedButton4->Click();
        ASSERT_FALSE(messages.empty());
        EXPECT_THAT(messages.back(), testing::StartsWith("The map is not saved"));
        EXPECT_THAT(messages.back(), testing::HasSubstr("clash.map"));
        EXPECT_EQ(mapid, "startmap");
        if (folderThere) EXPECT_EQ(listing("clash"), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
        else EXPECT_FALSE(fs::exists(folder.path / "levels/clash"));
    }

    AnswerFileDialogs(folder / "levels/h_test.map");
    editor->SpeedButton4->Click();
    EXPECT_EQ(messages.back(), "save complete: levels/h_test.map, and the level's " + std::to_string(shipped.size()) +
                                   " files from levels/startmap");
    EXPECT_EQ(mapid, "h_test");
    EXPECT_EQ(editor->Edit23->Text(), "h_test");
    EXPECT_EQ(ReadMapFile(folder / "levels/h_test.map").mapid, "h_test");
    EXPECT_EQ(listing("h_test"), shipped) << "the side files came along";

    // A script and the light saved afterwards go to the new folder; the shipped level stays as it was.
    edcurx = 2, edcury = 4;
    editor->ScrMemo->SetText("say moved");
    editor->SpeedButton2->Click();
    editor->Edit38->SetText("10");
    editor->Button30->Click();
    EXPECT_EQ(listing("startmap"), shipped);
    EXPECT_TRUE(fs::exists(folder.path / "levels" / "h_test" / "script_2_4.txt"));
    EXPECT_NE(folder.Read("levels/h_test/lightdata.txt"), shipped.at("lightdata.txt"));
}

// A level saved over another level's name is that level whole, as the editor shows it: read again, it has the
// saved level's light, sky box, name, monster list and scripts, and none of the files the level there had of its
// own (a search script, a cell's side file, a name in another language). A file of no level stays. The question
// before says what goes.
TEST_F(MapEditorCommands, ALevelSavedOverAnotherLevelsNameIsThatLevelWhole)
{
    namespace fs = std::filesystem;
    editor->FormShow(editor.get());
    const auto startmap = Listing("startmap");
    const playerlightvalues startLight = playerlightdata;
    const std::string startName = mapname;
    const TBoundedTable<bool, 0, 100> startMonsters = mapmonsters;
    struct TCase {
        const char* Name;
        std::string Target;
        std::function<void()> Edit;       // what the user changes before the save
        playerlightvalues Light;          // the light read again
        int32_t Sky;                      // the sky box read again
        std::vector<std::string> Written; // the files that differ from startmap's: written by the panels, or gone
        std::string Question;
    };
    playerlightvalues redder = startLight;
    redder.dr = 200 / 255.0;
    const TCase cases[] = {
        {"the light changed", "map_3", [this] { editor->Edit38->SetText("200"); }, redder,
         std::stoi(startmap.at("skybox.txt")), {"lightdata.txt"},
         "levels/map_3.map holds a level already. Saving replaces it whole: the map file, and in levels/map_3 its 2 "
         "names, monster list, sky box, light, cell side file, cell script and search script, each becoming this "
         "map's or going where this map has none. Overwrite?"},
        {"the sky box emptied", "map_2", [this] { editor->Edit25->SetText(""); }, startLight, 0, {"skybox.txt"},
         "levels/map_2.map holds a level already. Saving replaces it whole: the map file, and in levels/map_2 its "
         "light, 2 names, monster list, cell side file, 10 cell scripts, search script and sky box, each becoming "
         "this map's or going where this map has none. Overwrite?"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // The level there has files of its own that the map saved over it lacks, and a file of no level.
        folder.Write("levels/" + c.Target + "/sscript_1_1.txt", "say old;\r\n");
        folder.Write("levels/" + c.Target + "/3_4_w.txt", "wall_old\r\n");
        folder.Write("levels/" + c.Target + "/mapname_ru.txt", "Staryi\r\n");
        folder.Write("levels/" + c.Target + "/notes.txt", "mine");
        ASSERT_NE(Listing(c.Target).at("lightdata.txt"), startmap.at("lightdata.txt"));
        ASSERT_NE(Listing(c.Target).at("mapname_en.txt"), startmap.at("mapname_en.txt"));

        // Startmap is shown again, changed as the case says, and saved under the target's name.
        AnswerQuestions(mrNo);
        AnswerFileDialogs(folder / "levels/startmap.map");
        editor->Open1->Click();
        ASSERT_EQ(mapid, "startmap");
        c.Edit();
        messages.clear();
        AnswerQuestions(mrYes);
        AnswerFileDialogs(folder / ("levels/" + c.Target + ".map"));
        editor->SpeedButton4->Click();
        ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
        EXPECT_EQ(messages[0], c.Question);
        EXPECT_THAT(messages[1], testing::StartsWith("save complete: levels/" + c.Target + ".map"));

        // On disk: startmap's files, but for what the panels wrote, and the file of no level.
        std::map<std::string, std::string> expected = startmap;
        for (const std::string& name : c.Written) expected.erase(name);
        expected["notes.txt"] = "mine";
        std::map<std::string, std::string> written = Listing(c.Target);
        for (const std::string& name : c.Written) written.erase(name);
        EXPECT_EQ(written, expected);

        // Read again, the level is what was saved.
        AnswerFileDialogs(folder / ("levels/" + c.Target + ".map"));
        editor->Open1->Click();
        ASSERT_EQ(mapid, c.Target);
        EXPECT_EQ(playerlightdata, c.Light);
        EXPECT_EQ(skyboxno, c.Sky);
        EXPECT_EQ(editor->Edit25->Text(), c.Sky == 0 ? "" : IntToStr(c.Sky));
        EXPECT_EQ(mapname, startName);
        EXPECT_EQ(mapmonsters, startMonsters);
        EXPECT_FALSE(fs::exists(folder.path / "levels" / c.Target / "sscript_1_1.txt"));
    }
}

// A save over another level that fails part way (a file of the level cannot be replaced: a folder in its place)
// names that file and leaves the level there as it was, its map file and every file of its folder; the editor keeps
// its map and its changes.
TEST_F(MapEditorCommands, ASaveOverALevelThatFailsLeavesThatLevelAsItWas)
{
    editor->FormShow(editor.get());
    ASSERT_TRUE(Listing("startmap").contains("script_4_1.txt"));
    std::filesystem::create_directories(folder.path / "levels/map_3/script_4_1.txt");
    const auto before = Listing("map_3");
    const std::string map = folder.Read("levels/map_3.map");
    editor->Edit38->SetText("200");
    AnswerQuestions(mrYes);
    AnswerFileDialogs(folder / "levels/map_3.map");
    editor->SpeedButton4->Click();
    ASSERT_FALSE(messages.empty());
    EXPECT_THAT(messages.back(), testing::StartsWith("The map is not saved, and the level under that name is as it was: "));
    EXPECT_THAT(messages.back(), testing::HasSubstr("script_4_1.txt"));
    EXPECT_EQ(Listing("map_3"), before);
    EXPECT_EQ(folder.Read("levels/map_3.map"), map);
    EXPECT_TRUE(std::filesystem::is_directory(folder.path / "levels/map_3/script_4_1.txt"));
    EXPECT_EQ(mapid, "startmap");
    EXPECT_TRUE(editor->MapChanged());
}

// What a file of a level's folder is to the level, as its readers name the files; and every file of every level the
// demo adventure ships is part of its level, so a level saved over one of them leaves none of its files behind.
TEST_F(MapEditorCommands, TheFilesOfALevelAreThoseItsReadersRead)
{
    const std::pair<const char*, const char*> cases[] = {
        {"lightdata.txt", "light"},          {"LightData.TXT", "light"},          {"skybox.txt", "sky box"},
        {"mapname_en.txt", "name"},          {"mapname_ru.txt", "name"},          {"monsterlist.txt", "monster list"},
        {"script_12_3.txt", "cell script"},  {"sscript_9_10.txt", "search script"}, {"3_12_w.txt", "cell side file"},
        {"3_12_f.txt", "cell side file"},    {"3_12_c.txt", "cell side file"},    {"3_12_fo.txt", "cell side file"},
        {"3_12_mo.txt", "cell side file"},   {"notes.txt", ""},                   {"script_12.txt", ""},
        {"script_a_3.txt", ""},              {"3_12_x.txt", ""},                  {"lightdata.txt.bak", ""},
        {"_3_w.txt", ""},                    {"3__w.txt", ""},                    {"script_1_2.txt~", ""},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(LevelFileKind(name), kind) << name;
    int levels = 0;
    for (const auto& level : std::filesystem::directory_iterator(folder.path / "levels")) {
        if (!level.is_directory()) continue;
        ++levels;
        for (const auto& file : std::filesystem::directory_iterator(level.path()))
            EXPECT_NE(LevelFileKind(file.path().filename().string()), "") << file.path();
    }
    EXPECT_GE(levels, 5);
}

// The side files of a new map, which has no folder yet, go into a folder made for them: after a save under its
// name, and after the question for an id.
TEST_F(MapEditorCommands, ANewMapsSideFilesGetItsFolder)
{
    AnswerQuestions(mrNo);
    editor->New1->Click();
    ASSERT_EQ(mapid, "");
    AnswerFileDialogs(folder / "levels/fresh.map");
    editor->SpeedButton4->Click();
    ASSERT_EQ(messages.back(), "save complete: levels/fresh.map, levels/fresh/lightdata.txt");
    ASSERT_EQ(mapid, "fresh");
    messages.clear();
    edcurx = 1, edcury = 1;
    editor->ScrMemo->SetText("say fresh");
    editor->SpeedButton2->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/fresh/script_1_1.txt."});
    editor->Edit25->SetText("3");
    editor->Save1->Click();
    EXPECT_FALSE(editor->Edit25->Invalid());
    EXPECT_EQ(folder.Read("levels/fresh/skybox.txt"), "3\r\n");

    editor->New1->Click();
    ASSERT_EQ(mapid, "");
    SetInputQueryHook([](const TInputQueryRequest&, std::string& typed) {
        typed = "asked";
        return true;
    });
    editor->ScrMemo->SetText("say asked");
    messages.clear();
    editor->SpeedButton2->Click();
    SetInputQueryHook(nullptr);
    EXPECT_EQ(messages, std::vector<std::string>{"Saved levels/asked/script_1_1.txt."});
}

// A generated level saved under a name takes its player light along, whatever the default light is when it is read
// again. A map read without its light file has the default light, and the light group and the log say so.
TEST_F(MapEditorCommands, AGeneratedLevelSavedUnderANameKeepsItsLight)
{
    namespace fs = std::filesystem;
    const std::string defaultLight = "levels/defaultlightdata.txt";
    editor->Random1->Click();
    ASSERT_EQ(mapid, "");
    const playerlightvalues generated = playerlightdata;
    ASSERT_EQ(generated, ReadLightData(folder / defaultLight));
    EXPECT_EQ(editor->GroupBox2->Caption(), "Light: default (no lightdata.txt)");
    AnswerFileDialogs(folder / "levels/gen.map");
    editor->SpeedButton4->Click();
    EXPECT_EQ(messages.back(), "save complete: levels/gen.map, levels/gen/lightdata.txt");
    EXPECT_EQ(editor->GroupBox2->Caption(), "Light");

    folder.Write(defaultLight, "10000\r\n0\r\n0\r\n0\r\n0\r\n255\r\n");
    const playerlightvalues newDefault{1, 0, 0, 0, 0, 1};
    ASSERT_EQ(ReadLightData(folder / defaultLight), newDefault);
    const auto readAgain = [&] {
        AnswerFileDialogs(folder / "levels/gen.map");
        editor->SpeedButton5->Click(); // load
        ASSERT_EQ(mapid, "gen");
    };
    readAgain();
    EXPECT_EQ(playerlightdata, generated);
    EXPECT_EQ(editor->Edit40->Text(), IntToStr(Round(generated.db * 255)));
    EXPECT_EQ(editor->GroupBox2->Caption(), "Light");

    fs::remove(folder.path / "levels/gen/lightdata.txt");
    TGLLogCapture log;
    readAgain();
    EXPECT_EQ(playerlightdata, newDefault);
    EXPECT_EQ(editor->Edit40->Text(), "255");
    EXPECT_EQ(editor->GroupBox2->Caption(), "Light: default (no lightdata.txt)");
    EXPECT_TRUE(log.Contains("\"gen\" has no lightdata.txt")) << testing::PrintToString(log.Texts());
}

// After "Random" the map properties show the generated map (no id, its size, start and exit), not the map
// before it.
TEST_F(MapEditorCommands, AfterRandomThePanelsShowTheGeneratedMap)
{
    levelno = 2;
    editor->Random1->Click();
    ASSERT_EQ(mapid, "");
    EXPECT_EQ(editor->Edit23->Text(), "");
    EXPECT_EQ(editor->Edit26->Text(), IntToStr(mapmaxx));
    EXPECT_EQ(editor->Edit27->Text(), IntToStr(mapmaxy));
    const std::pair<TEdit*, int32_t> ends[] = {{editor->Edit9, startx}, {editor->Edit10, starty},
                                               {editor->Edit11, exitx}, {editor->Edit12, exity},
                                               {editor->Edit13, startdir}};
    for (const auto& [box, value] : ends) EXPECT_EQ(box->Text(), IntToStr(value));
    EXPECT_EQ(editor->Edit25->Text(), "") << "no sky box file";
    EXPECT_EQ(editor->Edit49->Text(), "") << "the name of a map without an id is its id";
    EXPECT_FALSE(editor->Edit26->Invalid());
}

// The free sprite's boxes show the new map's sprite of their slot: "set" after "new" must not put the emptied map's
// sprite back from them.
TEST_F(MapEditorCommands, NewShowsTheEmptiedFreeSprite)
{
    freesprites[3].enabled = true;
    freesprites[3].name = "spr_barrel1";
    freesprites[3].x = 260;
    editor->displayfspritedata(3);
    ASSERT_EQ(editor->Edit16->Text(), "260");
    AnswerQuestions(mrNo);
    editor->New1->Click();
    ASSERT_FALSE(freesprites[3].enabled);
    EXPECT_EQ(editor->Edit16->Text(), "0");
    EXPECT_EQ(editor->ComboBox2->Text(), "");
    EXPECT_FALSE(editor->CheckBox8->Checked());
    editor->Button7->Click();
    EXPECT_FALSE(freesprites[3].enabled);
    EXPECT_EQ(freesprites[3].name, "");
}

// ---- Export ----

// The picture of the map is the last drawing as the view shows it, saved as a BMP under the chosen name: turned
// top to bottom, so that a wall stands where the game's minimap shows it (y = 0 at the bottom).
TEST_F(MapEditorCommands, MapImageIsTheDrawingAsTheViewAndTheMinimapShowIt)
{
    AnswerFileDialogs(std::nullopt);
    editor->ExportMapImage1->Click();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].Kind, fdSave);
    EXPECT_EQ(dialogs[0].Filter, "Bitmap|*.bmp");
    EXPECT_EQ(dialogs[0].DefaultExt, "bmp");
    EXPECT_EQ(dialogs[0].FileName, GamePath("\\levels\\"));

    const std::string name = folder / "map.bmp";
    AnswerFileDialogs(name);
    main->ClearLevel(); // walls round an open floor
    playerx = playery = startx = starty = exitx = exity = 5; // their marks away from the cells looked at
    levelgrid[1][1].wall = true;
    levelgrid[1][1].passable = false;
    editor->RenderMap();
    messages.clear();
    editor->ExportMapImage1->Click();
    EXPECT_EQ(messages, std::vector<std::string>{"Saved map.bmp."}) << "named by its path in the data folder";
    TBitmap saved;
    saved.LoadFromFile(name);
    ASSERT_EQ(saved.Width(), edmapbmp->Width());
    ASSERT_EQ(saved.Height(), edmapbmp->Height());
    saved.SetPixelFormat(edmapbmp->PixelFormat());
    const int32_t h = saved.Height();
    for (int32_t row = 0; row < h; ++row)
        ASSERT_EQ(std::memcmp(saved.ScanLine(row), edmapbmp->ScanLine(h - 1 - row), saved.Width() * saved.BytesPerPixel()), 0)
            << "row " << row;

    // The minimap of the whole level, one cell the same 20 pixels: the wall of cell (1, 1) is black in the same
    // square of both pictures, and the open cell above it is not.
    for (auto& column : explored)
        for (bool& seen : column) seen = true;
    TBitmap minimap;
    TForm1::DrawMinimap(minimap, false);
    ASSERT_EQ(minimap.Height(), h);
    minimap.SetPixelFormat(saved.PixelFormat());
    // Walls are black in the editor and grey on the minimap.
    const auto colour = [](TBitmap& picture, int32_t x, int32_t y) {
        const uint8_t* p = picture.ScanLine(y) + x * picture.BytesPerPixel();
        return static_cast<TColor>(p[2] | (p[1] << 8) | (p[0] << 16));
    };
    const int32_t wallRow = h - 1 - (20 * 1 + 10), openRow = h - 1 - (20 * 2 + 10);
    EXPECT_EQ(colour(saved, 30, wallRow), clBlack);
    EXPECT_EQ(colour(minimap, 30, wallRow), clGray);
    EXPECT_NE(colour(saved, 30, openRow), clBlack);
    EXPECT_EQ(colour(minimap, 30, openRow), clWhite);
}

// The monster table: the titles, then every monster slot on row id + 2, loaded or not; the sums over the
// attributes and over the cards of the spellbook; eval 0 at level 0.
TEST_F(MapEditorCommands, MonsterExport)
{
    TSpreadsheetRecorder sheet;
    for (card& c : cards) c = card{};
    cards[3].dmgph = 10, cards[3].addhp = 4;
    cards[900].dmgph = 7, cards[900].addhp = 1, cards[900].addmp = 50;
    cards[5].dmgph = 1000; // not in the spellbook
    character& m = monsters[2];
    m = character{};
    m.name = "Cellar rat";
    m.spec = 0;
    m.lvl = 4;
    m.strength = 1, m.intelligence = 2, m.speed = 3, m.endurance = 4;
    m.sword = 5, m.bow = 6, m.armor = 7, m.magic = 8;
    m.spellbook[3] = m.spellbook[900] = true;
    m.perks[0] = m.perks[100] = m.perks[50] = true;
    monsters[0] = m;
    monsters[0].lvl = 0;
    editor->Exportmonsterdatabase1->Click();
    const TSpreadsheetRecord& r = sheet.Record;
    EXPECT_EQ(r.Calls, (std::vector<std::string>{"Workbooks.Add", "Visible=1", "cells", "Release"}));
    const std::vector<std::string> titles = {"name", "race", "level", "attr sum", "pot dmg", "pot heal", "perks", "eval"};
    for (int32_t col = 1; col <= 8; ++col) EXPECT_EQ(r.At(1, col), titles[col - 1]);
    EXPECT_EQ(r.Rows().size(), 102u);
    EXPECT_EQ(r.Rows().back(), 102);
    // attr sum 36, pot dmg 17, pot heal 5 (addhp only), eval rnd(58 / 4) = 14 (14.5 to the even 14).
    const std::vector<std::string> row = {"Cellar rat", TForm1::GetEClassName(0, strarr), "4", "36", "17", "5", "3", "14"};
    for (int32_t col = 1; col <= 8; ++col) EXPECT_EQ(r.At(4, col), row[col - 1]) << col;
    for (int32_t col = 3; col <= 8; ++col) EXPECT_TRUE(r.IsInteger(4, col)) << col;
    EXPECT_EQ(r.At(2, 8), "0");
    EXPECT_EQ(r.At(102, 2), TForm1::GetEClassName(monsters[100].spec, strarr));
}

// The card table: only enabled cards, each on row id + 2; the derived columns from the card's own values.
TEST_F(MapEditorCommands, CardExport)
{
    TSpreadsheetRecorder sheet;
    for (card& c : cards) c = card{};
    card& c = cards[5];
    c.enabled = true;
    c.name = "Ember";
    c.element = 4;
    c.dmgph = 12, c.dmgperc = 30, c.addhp = 2, c.addmp = 3, c.bonam = 15;
    c.consumes = -1, c.mc = 6, c.hpc = 1;
    c.addeffect = 3, c.effstrgth = 4, c.efflgth = 2;
    cards[6] = c;
    cards[6].enabled = false;
    cards[7].enabled = true;
    cards[7].consumes = 0;
    editor->Exportcarddatabase1->Click();
    const TSpreadsheetRecord& r = sheet.Record;
    const std::vector<std::string> titles = {"name", "elem", "dmg", "dmgp", "heal", "rcb",
                                             "cons", "mp", "hp", "effpwr", "eval", "totcost"};
    for (int32_t col = 1; col <= 12; ++col) EXPECT_EQ(r.At(1, col), titles[col - 1]);
    EXPECT_EQ(r.Rows(), (std::vector<int32_t>{1, 7, 9}));
    // eval = 10 elem + 10 (1 - cons) + dmg + dmgp + rcb + heal = 10 + 0 + 12 + 30 + 15 + 5.
    const std::vector<std::string> row = {"Ember", "1", "12", "30", "5", "15", "1", "6", "1", "6", "72", "7"};
    for (int32_t col = 1; col <= 12; ++col) EXPECT_EQ(r.At(7, col), row[col - 1]) << col;
    EXPECT_EQ(r.At(9, 7), "0");
    EXPECT_EQ(r.At(9, 11), "10");
}

// Through the real spreadsheet program: the workbook in the game's folder, named for what it holds, holds the
// titles and the monsters, texts as shared texts and numbers as numbers, and is handed to the desktop to open.
// When no program opens it, the message names the file.
TEST_F(MapEditorCommands, ExportsAsWorkbooksInTheGamesFolder)
{
    std::vector<std::string> opened;
    bool opens = true;
    SetShellOpenHook([&](const std::string& fileName, const TShellOpenDone&) {
        opened.push_back(fileName);
        return opens;
    });
    monsters[0].name = "Cellar rat";
    monsters[0].lvl = 3;
    editor->Exportmonsterdatabase1->Click();
    opens = false;
    editor->Exportcarddatabase1->Click();
    ASSERT_EQ(opened, (std::vector<std::string>{GamePath("\\monster_database.xlsx"), GamePath("\\card_database.xlsx")}));
    EXPECT_EQ(messages, std::vector<std::string>{"No program opened the spreadsheet. It is saved as " +
                                                 GamePath("\\card_database.xlsx")});
    const auto cells = ReadSheetCells(ReadZipEntries(opened[0]));
    ASSERT_TRUE(cells.contains("A1") && cells.contains("A2") && cells.contains("C2"));
    EXPECT_TRUE(cells.at("A1").IsText);
    EXPECT_EQ(cells.at("A1").Value, "name");
    EXPECT_EQ(cells.at("A2").Value, "Cellar rat");
    EXPECT_FALSE(cells.at("C2").IsText);
    EXPECT_EQ(cells.at("C2").Value, "3");
    EXPECT_TRUE(cells.contains("H102"));
    EXPECT_EQ(ReadSheetCells(ReadZipEntries(opened[1])).at("A1").Value, "name");

    // A later export replaces the file of that name.
    monsters[0].name = "Bog troll";
    editor->Exportmonsterdatabase1->Click();
    EXPECT_EQ(ReadSheetCells(ReadZipEntries(opened[0])).at("A2").Value, "Bog troll");
}
