// The level as designed beside the level in play: what play changed comes back field by field, what the designer
// changed before or after play stays.
#include "UGH_data.h"
#include "UGH_levelplay.h"
#include "UGH_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

namespace {

class LevelPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGameTables();
        mapmaxx = mapmaxy = 9;
        ForgetPlay();
    }
    void TearDown() override
    {
        ForgetPlay();
        ResetGameTables();
    }
};

TEST_F(LevelPlay, TheDesignComesBackWhereOnlyPlayChangedIt)
{
    // The design: an altar event on (2, 3), its gift to be drawn; a monster roaming from (5, 5).
    lcell& altar = levelgrid[2][3];
    altar.trap = true;
    altar.traptype = 4;
    altar.power = 5;
    wanderers[7].x = wanderers[7].y = 5;
    wanderers[7].enabled = true;
    wanderers[7].behav = 1;
    const TLevelData designed = CurrentLevelData();
    EXPECT_TRUE(DesignedLevelData() == designed) << "nothing played";

    // Played: the gift drawn, the event spent, the monster stepped twice and fought.
    PlayOnCell(2, 3)->chestno = 3;
    PlayOnCell(2, 3)->trap = false;
    PlayOnWanderer(7)->x = 6;
    PlayOnWanderer(7)->y = 6;
    PlayOnWanderer(7)->enabled = false;
    EXPECT_TRUE(LevelPlayed());
    EXPECT_TRUE(DesignedLevelData() == designed);
    EXPECT_EQ(std::make_tuple(altar.chestno, altar.trap, wanderers[7].x), std::make_tuple(3, false, 6))
        << "the level in play keeps its state";

    // The designer's edits, of a field play did not change and of one it did, stay; so do they when play
    // changes the cell again afterwards.
    altar.power = 9;
    wanderers[7].x = 4;
    PlayOnCell(2, 3)->chestno = 2;
    TLevelData expected = designed;
    expected.levelgrid[2][3].power = 9;
    expected.wanderers[7].x = 4;
    const TLevelData now = DesignedLevelData();
    EXPECT_EQ(now.levelgrid[2][3].power, 9);
    EXPECT_EQ(now.levelgrid[2][3].chestno, 0);
    EXPECT_TRUE(now.levelgrid[2][3].trap);
    EXPECT_EQ(now.wanderers[7].x, 4);
    EXPECT_EQ(now.wanderers[7].y, 5);
    EXPECT_TRUE(now.wanderers[7].enabled);
    EXPECT_TRUE(now == expected);

    // A new level is its own design.
    ForgetPlay();
    EXPECT_FALSE(LevelPlayed());
    EXPECT_FALSE(LevelFromSavedGame());
    EXPECT_TRUE(DesignedLevelData() == CurrentLevelData());
}

TEST_F(LevelPlay, AChangeThatChangesNothingIsNotRemembered)
{
    levelgrid[1][1].passable = true;
    PlayOnCell(1, 1)->passable = true;
    PlayOnLight(3)->shining = false;
    PlayOnFreeSprite(4)->enabled = false;
    EXPECT_FALSE(LevelPlayed());

    const std::string name = freesprites[4].name;
    PlayOnLight(3)->shining = true;
    PlayOnFreeSprite(4)->name = name + "_moved";
    EXPECT_TRUE(LevelPlayed());
    const TLevelData designed = DesignedLevelData();
    EXPECT_FALSE(designed.levellights[3].shining);
    EXPECT_EQ(designed.freesprites[4].name, name);

    ForgetPlay(true);
    EXPECT_TRUE(LevelFromSavedGame());
}

} // namespace
