// The start-up catalogue on the demo adventure's content: every table counts what the adventure holds, the content
// files are read into the tables with their name overrides, and the materials made from the content's pictures
// show those pictures (none falls back to the empty picture).
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GameWindow.h"
#include "LevelWayFinder.h"
#include "UGH_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

class GameDemoContent : public GameWindow {};

TEST_F(GameDemoContent, TheCatalogueCountsTheAdventuresContent)
{
    EXPECT_EQ(loadstage, 15);
    EXPECT_EQ(cardcount, 50);
    EXPECT_EQ(monstercount, 7); // six monsters: random encounters draw below 6
    EXPECT_EQ(itemcount, 12);
    EXPECT_EQ(envcount, 2);
    EXPECT_EQ(loadscrcount, 2);
    // Hat, head, hair and armour, each for sex 1 then sex 0: two heads and two hair styles, one of the others.
    EXPECT_EQ(std::vector<int32_t>(bodypartcounts.begin(), bodypartcounts.end()),
              (std::vector<int32_t>{1, 1, 2, 2, 2, 2, 1, 1}));
    // The armour has a layer for each of the five builds.
    for (int sex = 0; sex <= 1; ++sex)
        for (int build = 0; build <= 4; ++build) EXPECT_EQ(armorlayers[sex][0][build], 1) << sex << " " << build;
}

// Every level of the demo read through the game's reader: its exit (or the cell that ends the story) can be
// reached from the start with what the level gives and what a player sees, and the exit itself is marked.
TEST_F(GameDemoContent, EveryLevelsExitIsReachedByTheWaysAPlayerSees)
{
    int32_t levels = 0;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(std::filesystem::path(gamedir) / "levels")) {
        const std::string name = entry.path().stem().string();
        // The main menu's level is a backdrop, not a level to play.
        if (entry.path().extension() != ".map" || name == "mm_map") continue;
        SCOPED_TRACE(name);
        ++levels;
        TWayFinder way(ReadMapFile(GamePath("\\levels\\" + name + ".map")));
        const bool reached = way.Run();
        const TCell goal = way.Goal();
        ASSERT_GE(goal.first, 0) << "neither an exit nor a cell that ends the story";
        EXPECT_TRUE(reached) << "the way to " << goal.first << ", " << goal.second << " is not found; "
                             << way.ReachedCount() << " cells reached";
        EXPECT_NE(way.Cell(goal).spritename, "0") << "nothing marks the way out at " << goal.first << ", " << goal.second;
    }
    EXPECT_EQ(levels, 5);
}

// The minimap rings every way on of every level as the view marks it, once the cell has been seen: the exit and
// the cells wearing the exit's ring in red, the teleports and the cells wearing a teleport's ring in blue, and
// nothing else.
TEST_F(GameDemoContent, TheMinimapRingsEveryWayOnOfEveryLevel)
{
    const auto explored0 = explored;
    int32_t rings = 0;
    for (const char* name : {"startmap", "map_0", "cave_startmap", "map_2", "map_3"}) {
        SCOPED_TRACE(name);
        TLevelData level = ReadMapFile(GamePath(std::string("\\levels\\") + name + ".map"));
        SwapLevelData(level);
        for (int32_t x = 0; x <= mapmaxx; ++x)
            for (int32_t y = 0; y <= mapmaxy; ++y) explored[x][y] = true;
        TBitmap picture;
        TForm1::DrawMinimap(picture, false);
        for (int32_t x = 0; x <= mapmaxx; ++x) {
            for (int32_t y = 0; y <= mapmaxy; ++y) {
                const lcell& cell = levelgrid[x][y];
                const bool red = (x == exitx && y == exity) || cell.spritename == "mark_exit";
                const bool blue = (cell.trap && cell.traptype == 8) || cell.spritename == "mark_portal";
                // The ring's top edge in the middle of the cell (the player's disc lies further in).
                const uint8_t* pixel = picture.ScanLine((mapmaxy - y) * 20 + 3) + 4 * (x * 20 + 10);
                const auto colour = std::make_tuple(int(pixel[2]), int(pixel[1]), int(pixel[0]));
                const auto expected = red ? std::make_tuple(255, 0, 0) : std::make_tuple(0, 0, 255);
                if (red || blue) {
                    ++rings;
                    EXPECT_EQ(colour, expected) << x << ", " << y << " " << cell.spritename;
                } else {
                    EXPECT_NE(colour, std::make_tuple(0, 0, 255)) << x << ", " << y << " " << cell.spritename;
                }
            }
        }
        SwapLevelData(level);
    }
    explored = explored0;
    // Five ways out (four stairs and the cell that ends the story), the crypt's two rings and the cellar's teleport.
    EXPECT_EQ(rings, 8);
}

// The compass words of the texts that show the way agree with the level a player walks: on the minimap the
// first row is drawn at the bottom and a left turn from the way east faces the next row, so rows grow to the
// north. Each phrase names where one marked cell lies from another (the nearest with that sprite); the levels
// once said south for north on every sign, and a player walked away from the stair.
TEST_F(GameDemoContent, TheSignsCompassWordsAgreeWithTheirLevels)
{
    struct TWay {
        const char* level;
        const char* text;
        const char* phrase;
        const char* direction;
        const char* from;
        const char* to;
    };
    const TWay ways[] = {
        {"startmap", "txt_2", "North: the courtyard", "north", "spr_sign", "mark_exit"},
        {"map_0", "txt_36", "south-east of this sign", "south-east", "spr_sign", "spr_lever"},
        {"map_0", "txt_36", "north of this sign", "north", "spr_sign", "mark_portal"},
        {"map_2", "txt_4", "north-east corner", "north-east", "spr_sign", "mark_exit"},
        {"map_2", "journal\\jrn_4", "north-east corner", "north-east", "spr_sign", "mark_exit"},
        {"map_3", "txt_34", "room north of this sign", "north", "spr_sign", "mark_exit"},
    };
    const char* const compass[8] = {"east", "north-east", "north", "north-west",
                                    "west", "south-west", "south", "south-east"};
    for (const TWay& way : ways) {
        SCOPED_TRACE(std::string(way.level) + " " + way.text + ": " + way.phrase);
        const TLevelData level = ReadMapFile(GamePath(std::string("\\levels\\") + way.level + ".map"));
        std::vector<TCell> from, to;
        for (int32_t x = 0; x <= level.mapmaxx; ++x)
            for (int32_t y = 0; y <= level.mapmaxy; ++y) {
                if (level.levelgrid[x][y].spritename == way.from) from.push_back({x, y});
                if (level.levelgrid[x][y].spritename == way.to) to.push_back({x, y});
            }
        ASSERT_EQ(from.size(), 1u);
        ASSERT_FALSE(to.empty());
        const auto distance = [&](TCell cell) {
            return std::hypot(cell.first - from[0].first, cell.second - from[0].second);
        };
        const TCell target = *std::min_element(to.begin(), to.end(), [&](TCell a, TCell b) {
            return distance(a) < distance(b);
        });
        const double angle = std::atan2(target.second - from[0].second, target.first - from[0].first);
        const int32_t sector = (static_cast<int32_t>(std::lround(angle / (std::acos(-1.0) / 4))) + 8) % 8;

        EXPECT_EQ(compass[sector], std::string(way.direction));
        std::string phrase = way.phrase;
        std::transform(phrase.begin(), phrase.end(), phrase.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        EXPECT_NE(phrase.find(way.direction), std::string::npos);

        TLineBuffer lines;
        lines.LoadFromFile(GamePath(std::string("\\text\\en\\") + way.text + ".txt"));
        std::string text = lines.Text();
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        EXPECT_NE(text.find(way.phrase), std::string::npos) << text;
    }
}

TEST_F(GameDemoContent, TheContentIsReadWithItsNameOverrides)
{
    EXPECT_EQ(cards[3].name, "Fire bolt");
    EXPECT_EQ(cards[1].name, "Lunging thrust");
    EXPECT_TRUE(cards[49].enabled);
    EXPECT_FALSE(cards[50].enabled);
    EXPECT_EQ(monsters[1].name, "Old bones");
    EXPECT_TRUE(monsters[2].boss);
    // The boss is shown by its name's override; the name its file gives stays its oname.
    EXPECT_EQ(std::make_pair(monsters[2].name, monsters[2].oname),
              std::make_pair(std::string("Warden"), std::string("Warden of the Mire")));
    EXPECT_EQ(perks[1].name, "Eagle eye");
    EXPECT_TRUE(perks[7].enabled);
    EXPECT_FALSE(perks[8].enabled);
    EXPECT_FALSE(perks[-1].enabled || perks[101].enabled);
    EXPECT_EQ(items[1].overridename, "Bog moss");
    EXPECT_EQ(items[0].count, 0); // the start-up resets the stats: nothing is owned until a game begins
    EXPECT_TRUE(items[5].nohair);
    EXPECT_EQ(cpenames[1], "Critical strike");
}

TEST_F(GameDemoContent, TheDollsPartsArePlacedForBothSexes)
{
    // Every part covers the whole torso box, half as wide as high; men have beards.
    for (int32_t sex = 0; sex <= 1; ++sex) {
        for (int32_t id = 0; id <= 1; ++id)
            for (int32_t bpt : {bptHead, bptHair, bptHairb}) {
                readbpartdata(sex, bpt, id);
                EXPECT_EQ(std::make_tuple(bpdata[bpt].w, bpdata[bpt].h, bpdata[bpt].x, bpdata[bpt].y),
                          std::make_tuple(2100.0, 4200.0, 50.0, 50.0))
                    << sex << " " << bpt << " " << id;
            }
        EXPECT_TRUE(bpdata[bptHair].eb);
        EXPECT_EQ(bpdata[bptHair].brd, sex == 0);
        readbpartdata(sex, bptHat, 0);
        readbpartdata(sex, bptTorso, 0);
        EXPECT_EQ(torsoratio, 0.5);
    }
}

TEST_F(GameDemoContent, TheContentsMaterialsShowTheirPictures)
{
    for (const char* name : {"card_0_0",   "card_49_2",   "card_xp",    "ch_3",          "mon_0",         "mon_5_d",
                             "itm_0",      "itm_5",       "sb_0_top",   "sb_1_clouds",   "perkico_2",     "effect_7",
                             "effect_100", "title",       "ui_bg",      "but_2",         "element_4",     "mal_face_0",
                             "fem_hair_0", "mal_torso_4", "fem_arms_4", "mal_cloth_0_0", "fem_cloth_0_1", "wings_3",
                             "ch_49",      "sb_2_front"}) {
        const TGLLibMaterial* material = Game().matlib->LibMaterialByName(name);
        ASSERT_NE(material, nullptr) << name;
        EXPECT_FALSE(material->Material()->Texture()->Disabled()) << name;
        EXPECT_EQ(StartUpLog().find('"' + std::string(name) + "\" shows"), std::string::npos) << name;
    }
    // The set after the last sky box is made from the empty picture, which is not a picture missing: the adventure
    // lacks none.
    EXPECT_NE(Game().matlib->LibMaterialByName("sb_3_top"), nullptr);
    EXPECT_NE(StartUpLog().find("Start-up catalogue: cards 50, monsters 6 (monstercount 7), items 12, wall sets 2,"),
              std::string::npos);
    EXPECT_EQ(StartUpLog().find(" is missing"), std::string::npos) << StartUpLog();
}

// The head-up display's sprites show the pictures the catalogue loads for them: the experience bar's background
// and indicator were named before their pictures were loaded and drew as a dark box.
TEST_F(GameDemoContent, TheHUDsSpritesShowTheirPictures)
{
    TForm1& game = Game();
    const std::pair<TGLHUDSprite*, const char*> sprites[] = {
        {game.xpbar_bg, "xpbar"}, {game.xpbar, "xpindic"},  {game.pl_hpbar, "hpbar"},
        {game.pl_mpbar, "mpbar"}, {game.corner_tl, "corner_tl"}, {game.key_gold, "keys_gold"}};
    for (const auto& [sprite, name] : sprites) {
        const TGLLibMaterial* material = sprite->Material()->GetLibMaterial();
        ASSERT_NE(material, nullptr) << name;
        EXPECT_EQ(material->Name(), name);
    }
}

} // namespace
