// The map editor beside a level being played: what play changes of the level (a monster fought, a monster that
// roamed, an altar's gift drawn and its event spent) is the game's, and the editor's save writes the level as it
// was designed with the designer's edit, nothing else.
#include "GamePlay.h"
#include "UGH_tables.h"
#include "UGHmapedit.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A map of the test's own in the levels folder, taken away again with its folder.
class TTestMap {
public:
    static constexpr const char* cId = "mapsave_played";
    TTestMap() { Remove(); }
    ~TTestMap() { Remove(); }
    static std::string File() { return GamePath(std::string("\\levels\\") + cId + ".map"); }

private:
    static void Remove()
    {
        std::error_code error;
        fs::remove(File(), error);
        fs::remove_all(GamePath(std::string("\\levels\\") + cId), error);
    }
};

std::vector<std::string> Lines(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.ends_with('\r')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class MapEditorPlay : public GamePlay {
protected:
    // A release of the left button over cell (x, y) of the editor's view: with the select tool, the cursor moves there.
    static void ClickCell(int32_t x, int32_t y)
    {
        const int32_t px = 40 * (x - edscrollx) + 20, py = 40 * (mapmaxy - y - edscrolly) + 20;
        Form2->Image1MouseDown(Form2->Image1, mbLeft, TShiftState{}, px, py);
        Form2->Image1MouseUp(Form2->Image1, mbLeft, TShiftState{}, px, py);
    }
    // A monster type the game knows by name.
    static int32_t SomeMonster()
    {
        for (int32_t m = 1; m <= monsters.High(); ++m)
            if (!monsters[m].name.empty() && monsters[m].name != "none") return m;
        return 0;
    }
};

TEST_F(MapEditorPlay, SavingAPlayedLevelWritesTheDesignAndTheDesignersEditOnly)
{
    const TTestMap map;
    // The design: a room of 10 x 10 cells, the start on (1, 1) facing along row 1, where an attribute altar on
    // (2, 1) has its gift drawn by the level, a monster stands on (4, 1) and another roams from (7, 7).
    mapmaxx = mapmaxy = 9;
    Game().ClearLevel();
    mapid = TTestMap::cId;
    startx = starty = 1;
    startdir = 0;
    exitx = exity = 8;
    lcell& altar = levelgrid[2][1];
    altar.trap = true;
    altar.traptype = 4;
    altar.chestno = 0;
    const int32_t monster = SomeMonster();
    wanderers[0] = wanderer{};
    wanderers[0].x = wanderers[0].y = 7;
    wanderers[0].mtype = monster;
    wanderers[0].behav = 1;
    wanderers[0].enabled = true;
    wanderers[1] = wanderers[0];
    wanderers[1].x = 4;
    wanderers[1].y = 1;
    wanderers[1].behav = 0;
    SaveMap(TTestMap::File(), true);
    const std::vector<std::string> designed = Lines(TTestMap::File());
    ASSERT_EQ(designed.size(), 112u + 100 * 42 + 201 * 10 + 201 * 33 + 20 * 25 + 201 * 6);

    // Played: the level read as the game reads the next one, three steps along row 1.
    LoadMap(TTestMap::File());
    mmmode = false;
    ingame = true;
    Game().BuildLevel();
    Game().GoToStart();
    StepFrames(2, cFrame);
    EXPECT_GE(levelgrid[2][1].chestno, 1) << "the level drew the altar's gift";
    PressKey(VK_UP); // onto the altar
    AnswerRequests();
    PressKey(VK_UP);
    AnswerRequests();
    ASSERT_EQ(std::make_pair(playerx, playery), std::make_pair(3, 1));
    PressKey(VK_UP); // onto the standing monster: its battle
    ASSERT_EQ(std::make_pair(playerx, playery), std::make_pair(4, 1));
    EXPECT_FALSE(levelgrid[2][1].trap) << "the altar's event is spent";
    EXPECT_FALSE(wanderers[1].enabled) << "the monster met is fought";
    EXPECT_NE(std::make_pair(wanderers[0].x, wanderers[0].y), std::make_pair(7, 7)) << "the roaming one stepped";

    // The designer's one edit: the power of cell (5, 5), typed into its box; then File, Save.
    PressKey(VK_F1 + 3); // F4
    ASSERT_TRUE(Form2->Visible());
    Form2->SpeedButton14->Click(); // select
    ClickCell(5, 5);
    ASSERT_EQ(std::make_pair(edcurx, edcury), std::make_pair(5, 5));
    Form2->Edit5->SetText("7");
    ASSERT_EQ(levelgrid[5][5].power, 7);
    Form2->Save1->Click();
    ASSERT_EQ(MessageBoxes().Shown().size(), 1u);
    EXPECT_EQ(MessageBoxes().Shown()[0].Text.rfind("save complete: levels/mapsave_played.map", 0), 0u)
        << MessageBoxes().Shown()[0].Text;

    // The file is the design but for the one line of that power: cell (5, 5) is the 56th cell (x outer over 10 y),
    // its power the 11th of its 42 lines, after the 112 header lines.
    const std::vector<std::string> saved = Lines(TTestMap::File());
    ASSERT_EQ(saved.size(), designed.size());
    const std::size_t powerLine = 112 + 55 * 42 + 10;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < saved.size(); ++i)
        if (saved[i] != designed[i]) differing.push_back(i);
    EXPECT_EQ(differing, std::vector<std::size_t>{powerLine});
    EXPECT_EQ(saved[powerLine], "7");
    // The level in play keeps its state.
    EXPECT_FALSE(wanderers[1].enabled);
    EXPECT_FALSE(levelgrid[2][1].trap);
    // Nothing is left to save, though the level in play differs from its file.
    PressKey(VK_F1 + 3);
    EXPECT_FALSE(Form2->Visible());
    EXPECT_EQ(MessageBoxes().Shown().size(), 1u);
}

// A level generated in play (F6) and changed in the editor is saved at a death under a name of the designer's: read
// again, after the default light changed, the map has the light it was played with and the edit.
TEST_F(MapEditorPlay, AGeneratedLevelSavedAtADeathKeepsItsLight)
{
    const TTestMap map;
    const std::string defaultLight = GamePath("\\levels\\defaultlightdata.txt");
    const std::vector<std::string> defaultLines = Lines(defaultLight);
    BackToTheMainMenu();
    mmmode = chargen = false;
    ingame = true;
    Game().ReadLevel(GamePath("\\levels\\startmap.map"));
    Game().BuildLevel();
    Game().GoToStart();
    PressKey(VK_F1 + 5); // F6
    AnswerRequests();
    ASSERT_EQ(mapid, "");
    const playerlightvalues played = playerlightdata;

    // The corner of the rock around the level cleared in the editor.
    Game().ShowMapEditor();
    ASSERT_TRUE(Form2->Visible());
    ASSERT_TRUE(levelgrid[0][0].wall);
    Form2->SpeedButton22->Click(); // clear
    edscrollx = edscrolly = 0;
    ClickCell(0, 0);
    ASSERT_FALSE(levelgrid[0][0].wall);

    // Dead in battle: every question answered Yes, the file asked for named.
    SetFileDialogHook([](const TFileDialogRequest&, std::string& name) {
        name = TTestMap::File();
        return true;
    });
    std::vector<std::string> asked;
    SetMessageBoxHook([&asked](const TMessageBoxRequest& request) {
        asked.push_back(request.Text);
        return request.Buttons == mbsOK ? MessageBoxes().Show(request) : mrYes;
    });
    DieInBattle();
    SetMessageBoxHook([](const TMessageBoxRequest& request) { return MessageBoxes().Show(request); });
    SetFileDialogHook(nullptr);
    ASSERT_TRUE(mmmode) << "the player died; asked: " << ::testing::PrintToString(asked);
    Form2->Hide();

    {
        std::ofstream(defaultLight, std::ios::binary | std::ios::trunc) << "10000\r\n0\r\n0\r\n0\r\n0\r\n255\r\n";
    }
    const TLevelData saved = ReadMapFile(TTestMap::File());
    std::ofstream restore(defaultLight, std::ios::binary | std::ios::trunc);
    for (const std::string& line : defaultLines) restore << line << "\r\n";
    restore.close();
    EXPECT_EQ(saved.playerlight, played);
    EXPECT_FALSE(saved.levelgrid[0][0].wall);
}

} // namespace
