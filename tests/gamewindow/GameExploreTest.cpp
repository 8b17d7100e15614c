// A walk through the start map as a player makes it, by keys posted to the game's window: the new game's opening
// text, the silver door that waits for the shrine's key, a chest, the teleport to the courtyard, an altar and the
// exit down to the crypt. The tests follow one another on the same game; each key frame is kept as a picture.
#include "GLCoordinates.h"
#include "GLObjects.h"
#include "GLSkyBox.h"
#include "GamePlay.h"
#include "GameWindow.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_gamestate.h"
#include "UGH_levelplay.h"
#include "VAVodad.h"
#include "VirtualKeys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

namespace {

using testing::HasSubstr;

// Frames of half a second: a step glides over a cell in one, a turn takes two.
constexpr double cFrame = 0.5;

class GameExplore : public GameStory<GameWindow> {
protected:
    // A step or a turn has ended: the camera stands in the player's cell, behind its middle as he looks, and looks
    // his way.
    static bool Settled()
    {
        int32_t dx = 0, dy = 0;
        TForm1::GetDirsFromLookside(lookside, dx, dy);
        const TGLCoordinates& looking = *Game().mcam->Direction();
        return BehindTheMiddle(playerx, playery, dx, dy) &&
               Game().mcam->Position()->Z() == levelgrid[playerx][playery].plz && looking.X() == dx &&
               looking.Y() == dy;
    }
    // The camera stands in cell (x, y), less than half a cell behind its middle facing (dx, dy).
    static bool BehindTheMiddle(int32_t x, int32_t y, int32_t dx, int32_t dy)
    {
        const TGLCoordinates& at = *Game().mcam->Position();
        const float backx = 20.0f * x - at.X(), backy = 20.0f * y - at.Y();
        const float back = backx * dx + backy * dy;
        return back > 0 && back < 10 && backx == back * dx && backy == back * dy;
    }
    static void Settle()
    {
        for (int frame = 0; frame < 6 && !Settled(); ++frame) StepFrames(1, cFrame);
        ASSERT_TRUE(Settled());
    }
    static void Walk(uint16_t key)
    {
        PressKey(key);
        Settle();
    }
    // The request on screen, answered with Enter.
    static void Answer()
    {
        ASSERT_TRUE(rfmode);
        PressKey(VK_RETURN);
        EXPECT_FALSE(rfmode) << rftitle << ": " << rftext;
    }
    static void Picture(const std::string& name) { SavePicture(*Snapshot(), "explore-" + name + ".png"); }
    static std::tuple<int32_t, int32_t, int32_t> Where() { return {playerx, playery, lookside}; }
};

STORY_TEST(GameExplore, ANewGameOpensOnTheStartMapWithTheStandingStonesText)
{
    SetRandSeed(2022);
    // What the main menu's new game sets before the character screen, whose OK starts the game.
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    EXPECT_EQ(std::make_tuple(mapid, levelno), std::make_tuple(std::string("startmap"), -1));
    EXPECT_EQ(Where(), std::make_tuple(startx, starty, startdir));
    EXPECT_EQ(Where(), std::make_tuple(1, 1, 0));
    // Cell (17, 9) holds the stone; its text waits for the frame that shows it.
    EXPECT_TRUE(explored[17][9]);
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rfcase, 10);
    EXPECT_THAT(rftitle, HasSubstr("The Standing Stone"));
    EXPECT_THAT(rftext, HasSubstr("silver key"));
    Picture("1-opening-text");
    Answer();
    EXPECT_FALSE(rfqueue[1].active);
}

STORY_TEST(GameExplore, WithoutAKeyTheSilverDoorStaysShut)
{
    ASSERT_EQ(Where(), std::make_tuple(1, 1, 0)) << "runs after the new game";
    Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(2, 1, 0));
    ASSERT_EQ(keys1, 0);
    PressKey(VK_SPACE);
    ASSERT_TRUE(rfqueue[1].active);
    EXPECT_EQ(std::make_tuple(rfqueue[1].ttl_text, rfqueue[1].main_text), std::make_tuple(strarr[19], strarr[20]));
    StepFrames(1, cFrame);
    EXPECT_FALSE(levelgrid[3][1].passable);
    Picture("2-locked-door");
    Answer();
    // Walking into it says the same, and the player stays.
    PressKey(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(2, 1, 0));
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(std::make_tuple(rftitle, rftext), std::make_tuple(strarr[19], strarr[20]));
    Answer();
}

STORY_TEST(GameExplore, TheShrineToTheLeftGivesItsKeyAndStandsEmpty)
{
    ASSERT_EQ(Where(), std::make_tuple(2, 1, 0)) << "runs after the locked door";
    Walk(VK_LEFT);
    Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(2, 2, 3));
    EXPECT_EQ(keys1, 1);
    EXPECT_EQ(levelgrid[2][2].spritename, rndons[12]);
    EXPECT_FALSE(levelgrid[2][2].trap);
    // The shrine's script says what was found, at the next frames; OK puts the message away.
    for (int frame = 0; frame < 6 && !rfmode; ++frame) StepFrames(1, cFrame);
    Picture("3-empty-shrine");
    Answer();
}

STORY_TEST(GameExplore, BackAtTheDoorTheKeyOpensIt)
{
    ASSERT_EQ(Where(), std::make_tuple(2, 2, 3)) << "runs after the shrine";
    Walk(VK_DOWN);
    Walk(VK_RIGHT);
    EXPECT_EQ(Where(), std::make_tuple(2, 1, 0));
    // Walking into the door with its key in the pocket says that Space opens it.
    PressKey(VK_UP);
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(std::make_tuple(rftitle, rftext), std::make_tuple(strarr[19], strarr[431]));
    Picture("4-door-and-key");
    Answer();
    EXPECT_EQ(std::make_tuple(Where(), keys1), std::make_tuple(std::make_tuple(2, 1, 0), 1));
    PressKey(VK_SPACE);
    EXPECT_TRUE(levelgrid[3][1].passable);
    EXPECT_EQ(keys1, 0);
    EXPECT_FALSE(rfqueue[1].active);
    StepFrames(1, cFrame);
    Picture("4-door-open");
    Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(3, 1, 0));
}

STORY_TEST(GameExplore, TheChestBehindTheDoorOpens)
{
    ASSERT_EQ(Where(), std::make_tuple(3, 1, 0)) << "runs after the door opened";
    PressKey(VK_SPACE);
    EXPECT_TRUE(levelgrid[4][1].passable);
    // What it held is told: the silver door's chest offers a choice of cards under the header of the adventure's
    // text 28 (read from its file with a line end, which does not show).
    StepFrames(1, cFrame);
    Picture("5-chest-opened");
    ASSERT_TRUE(rfmode) << "the chest's find is told";
    std::string title = rftitle;
    while (!title.empty() && (title.back() == '\n' || title.back() == '\r')) title.pop_back();
    EXPECT_EQ(title, "The Silver Chest");
    ASSERT_EQ(rfcase, cChoiceCase) << "a choice";
    // Only one of its answers closes it: the first card is taken, and what follows is answered.
    ASSERT_TRUE(gbuttons[cFirstChoiceButton].visible);
    ClickGameButton(cFirstChoiceButton, cFrame);
    for (int n = 0; n < 3 && rfmode; ++n) {
        EXPECT_NE(rfcase, cChoiceCase) << "the choice stays after its answer";
        Answer();
        StepFrames(1, cFrame);
    }
    EXPECT_FALSE(rfmode || rfqueue[1].active);
    Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(4, 1, 0));
}

STORY_TEST(GameExplore, TheTeleportKeepsTheFacingAndPutsTheCameraOnTheCourtyard)
{
    ASSERT_EQ(Where(), std::make_tuple(4, 1, 0)) << "runs after the chest";
    PressKey(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(7, 9, 0));
    EXPECT_GT(glowtime, 0.0);
    // One short frame: a glide would have moved the camera by less than a unit.
    StepFrames(1, 0.01);
    EXPECT_TRUE(BehindTheMiddle(7, 9, 1, 0));
    EXPECT_EQ(std::make_tuple(curarea1, curarea2), std::make_tuple(1, 1));
    // Under the open sky the sky box shows, and the courtyard's grass.
    EXPECT_TRUE(Game().GLSkyBox1->Visible());
    EXPECT_TRUE(cellgrass[8][9][0] && cellgrass[8][9][0]->Visible());
    Settle();
    // The adventure says where the teleport took the player; OK puts the message away.
    for (int frame = 0; frame < 6 && !rfmode; ++frame) StepFrames(1, cFrame);
    Picture("6-courtyard");
    Answer();
}

STORY_TEST(GameExplore, TheAltarAcrossTheCourtyardRaisesAnAttributeOnce)
{
    ASSERT_EQ(Where(), std::make_tuple(7, 9, 0)) << "runs after the teleport";
    const auto attributes = [] { return player.bstr + player.bint + player.bspd + player.bend; };
    const int32_t before = attributes();
    // The cellar's rats may meet a walker at random and stop him for a battle: this walk's level allows none.
    for (bool& allowed : mapmonsters) allowed = false;
    for (int step = 0; step < 5; ++step) Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(12, 9, 0));
    EXPECT_EQ(attributes(), before);
    Walk(VK_UP);
    EXPECT_EQ(Where(), std::make_tuple(13, 9, 0));
    EXPECT_EQ(attributes(), before + 2);
    EXPECT_FALSE(levelgrid[13][9].trap);
    ASSERT_TRUE(rfmode);
    EXPECT_THAT((std::vector<std::string>{strarr[11], strarr[13], strarr[15], strarr[17]}), testing::Contains(rftitle));
    Answer();
}

STORY_TEST(GameExplore, OnTheExitEnterLeadsDownToTheCryptsStart)
{
    ASSERT_EQ(Where(), std::make_tuple(13, 9, 0)) << "runs after the altar";
    Walk(VK_UP);
    EXPECT_EQ(std::make_tuple(playerx, playery), std::make_tuple(exitx, exity));
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(std::make_tuple(rftitle, rfcase), std::make_tuple(strarr[9], 3));
    Picture("7-exit-question");
    Answer();
    EXPECT_EQ(std::make_tuple(mapid, levelno), std::make_tuple(std::string("map_0"), 0));
    EXPECT_EQ(Where(), std::make_tuple(startx, starty, startdir));
    Settle();
    EXPECT_FALSE(rfmode);
    Picture("8-crypt");
    EXPECT_EQ(frameerrors, "");
}

// The ways a player finds through a level: steps pressed during a glide, the journal, and keys pressed again and
// again. Each test begins on the start map of a new game and puts the player where it needs him.
class GameWayThrough : public GamePlay {
protected:
    // The start map's new game played once for the suite, so that its first test does not pay alone for what the
    // program reads on first use.
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        PlayBeforeTheTests(OnTheStartMap);
    }
    void SetUp() override
    {
        GamePlay::SetUp();
        OnTheStartMap();
        // No battle stops a walk: no random encounter, no roaming monster.
        for (bool& allowed : mapmonsters) allowed = false;
        // As play stops them: the level as designed keeps them, and the map counts as unchanged.
        for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i) PlayOnWanderer(i)->enabled = false;
    }
};

TEST_F(GameWayThrough, EightPressesDuringGlidesMoveEightCells)
{
    // The first row of the start map open eastwards for nine cells, found on the level as it is laid out.
    const auto open = [](int32_t x, int32_t y) { return levelgrid[x][y].passable && !levelgrid[x][y].trap; };
    int32_t fromx = -1, fromy = -1;
    for (int32_t y = 0; y <= mapmaxy && fromx < 0; ++y)
        for (int32_t x = 0; x + 8 <= mapmaxx && fromx < 0; ++x) {
            int32_t run = 0;
            while (run <= 8 && open(x + run, y)) ++run;
            if (run > 8) fromx = x, fromy = y;
        }
    ASSERT_GE(fromx, 0) << "a row open for nine cells";
    // The walk is read from the game: no picture of it is looked at.
    const TViewKept kept;
    SetDown(fromx, fromy, 0);
    // A cell's glide takes half a second: each press after the first comes during the glide before it, a tenth
    // of a second after the one before, and waits its turn.
    for (int press = 0; press < 8; ++press) {
        PressKey(VK_UP);
        StepFrames(1, 0.1);
    }
    StepFrames(10, cFrame);
    EXPECT_EQ(std::make_tuple(playerx, playery), std::make_tuple(fromx + 8, fromy));
    EXPECT_FALSE(rfmode);
}

// A turn turns the eye about the middle of the player's cell, as a head turns: at every frame of a turn either way
// the eye stands its eight units from the middle, inside the cell, and the sounds and the light the player carries
// stay at the middle (the light a little before it, the way he faces), where he stands. The eye glided straight
// between its places behind the middle, and took the light and the sounds round with it at every turn.
TEST_F(GameWayThrough, AtATurnTheEyeTurnsAboutTheMiddleAndTheLightAndTheSoundsStay)
{
    SetDown(2, 3, 0);
    StepFrames(2, cFrame);
    const float middlex = 40, middley = 60;
    const auto from = [&](const TGLCoordinates& at) { return std::hypot(at.X() - middlex, at.Y() - middley); };
    for (const uint16_t key : {VK_LEFT, VK_LEFT, VK_RIGHT}) {
        PressKey(key);
        // A turn of a tenth of a second's frames takes ten of them.
        for (int frame = 0; frame < 12; ++frame) {
            TickFrame(0.1);
            SCOPED_TRACE(Format("key %d, frame %d, looking %g, %g",
                                {key, frame, Game().mcam->Direction()->X(), Game().mcam->Direction()->Y()}));
            EXPECT_NEAR(from(*Game().mcam->Position()), 8, 0.01) << "the eye";
            EXPECT_NEAR(from(*Game().GLSphere1->Position()), 0, 0.01) << "the music";
            EXPECT_NEAR(from(*Game().GLSphere2->Position()), 0, 0.01) << "the effects";
            EXPECT_LE(from(*Game().playerlight->Position()), 2.01) << "the light";
        }
    }
    EXPECT_EQ(lookside, 3) << "a left turn, then a right one, after a left";
}

// The item list by the pointer, as its help says: an item clicked is chosen (and worn, for a bow), a second
// clicked with the right button is joined with it. Wearing and choosing take nothing away: every item owned stays
// listed with its count; a pair that makes something gives it and uses up its parts, one that makes nothing says
// so, and a right click with nothing chosen says how. (Wearing the ash bow once took the tinder box out of the
// list, and two items chosen in turn made nothing without a word.)
TEST_F(GameWayThrough, TheItemListKeepsEveryItemAndJoinsAPairOrSaysWhyNot)
{
    // The list and the counts are read from the game: the view is drawn only for its two pictures.
    std::optional<TViewKept> kept(std::in_place);
    const auto picture = [&kept](const std::string& name) {
        kept.reset();
        SavePicture(*Snapshot(), name);
        kept.emplace();
    };
    SetDown(1, 1, 0);
    for (loot& it : items) it.count = 0;
    constexpr int32_t cTinder = 0, cMoss = 1, cBow = 3, cDraught = 7, cSalt = 8;
    items[cTinder].count = 1;
    items[cBow].count = 2;
    items[cMoss].count = 1;
    items[cSalt].count = 1;
    Game().defineparbonuses();
    // The moss adds endurance: what the maximum HP's note says of it is answered before the list opens.
    StepFrames(1, cFrame);
    AnswerRequests();
    // The cell of an item on the list's page, found as the pointer finds it.
    const auto cell = [](int32_t id) {
        for (int32_t y = 0; y < scrh; y += 4)
            for (int32_t x = 0; x < scrw / 2; x += 4)
                if (Game().getilundercursor(x, y) == id) return std::make_pair(x + 8, y + 8);
        return std::make_pair(-1, -1);
    };
    const auto listed = [&](int32_t id) { return cell(id).first >= 0; };
    const auto click = [&](int32_t id, TMouseButton button) {
        const auto [x, y] = cell(id);
        ASSERT_GE(x, 0) << "item " << id << " is listed";
        PressMouse(x, y, button);
        StepFrames(1, cFrame);
    };
    // The list opened from the character screen.
    const auto openList = [] {
        Game().OpenUI(false);
        StepFrames(1, cFrame);
        Click(29);
        StepFrames(1, cFrame);
    };
    // A request shown closes the list; after its answer the list is opened again.
    const auto answer = [&] {
        AnswerRequests();
        openList();
        ASSERT_TRUE(itemlistmode);
    };
    const auto counts = [] {
        return std::make_tuple(items[cTinder].count, items[cMoss].count, items[cBow].count, items[cSalt].count,
                               items[cDraught].count);
    };
    openList();
    ASSERT_TRUE(itemlistmode);
    // The bow chosen and worn, then the tinder box chosen, then the bow again.
    for (const int32_t id : {cBow, cTinder, cBow, cBow}) click(id, mbLeft);
    EXPECT_EQ(equipped[1], cBow);
    EXPECT_EQ(counts(), std::make_tuple(1, 1, 2, 1, 0));
    for (const int32_t id : {cTinder, cMoss, cBow, cSalt}) EXPECT_TRUE(listed(id)) << "item " << id;
    picture("explore-item-list-bow-worn.png");

    // The tinder box and a bow make nothing: said, and nothing used up.
    click(cTinder, mbLeft);
    click(cBow, mbRight);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rftitle, strarr[318]);
    answer();
    EXPECT_EQ(counts(), std::make_tuple(1, 1, 2, 1, 0));
    // The salt chosen, clicked twice (its second click turns craftmode off), then the moss: a healing draught.
    click(cSalt, mbLeft);
    click(cSalt, mbLeft);
    click(cMoss, mbRight);
    answer();
    EXPECT_EQ(counts(), std::make_tuple(1, 0, 2, 0, 1));
    EXPECT_TRUE(listed(cDraught));
    EXPECT_TRUE(listed(cTinder));
    picture("explore-item-list-draught-made.png");

    // With nothing chosen (the salt chosen is used up) a right click says how to join two items.
    selitem = cSalt;
    click(cBow, mbRight);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rftext, strarr[531]);
    answer();
    // Back to the character screen, and Tab closes it.
    Click(50);
    StepFrames(1, cFrame);
    EXPECT_FALSE(itemlistmode);
    ASSERT_TRUE(invmode);
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    EXPECT_FALSE(invmode);
}

TEST_F(GameWayThrough, TheJournalKeepsItsBoxSaysWhereItWrapsAndClosesByEveryAnswer)
{
    SetDown(1, 1, 0);
    // The four pages a player had by the grotto, the first the longest.
    Game().ClearJournal();
    for (const int32_t page : {8, 2, 6}) Game().UpdateJournal(page);
    AnswerRequests();
    ASSERT_EQ(jseq.size(), 4u);
    // A frame shows the page, the next one lays its box and buttons out.
    const auto open = [] {
        TypeText(u"j");
        StepFrames(2, cFrame);
        ASSERT_TRUE(rfmode);
        ASSERT_EQ(rfcase, 44);
    };
    open();
    const float width = Game().reqform->Width();
    const int32_t okx = gbuttons[48].x, nextx = gbuttons[55].x;
    // It opens at the newest page.
    EXPECT_EQ(jpage, 3);
    SavePicture(*Snapshot(), "way-journal-newest.png");
    for (int press = 1; press <= 4; ++press) {
        SCOPED_TRACE(press);
        ClickGameButton(55, cFrame);
        StepFrames(2, cFrame);
        ASSERT_TRUE(rfmode && rfcase == 44);
        EXPECT_EQ(jpage, press - 1);
        EXPECT_EQ(Game().reqform->Width(), width);
        EXPECT_EQ(std::make_pair(gbuttons[48].x, gbuttons[55].x), std::make_pair(okx, nextx));
        // Past the newest page the first comes again, and says so.
        EXPECT_EQ(rftext.find(strarr[437]) != std::string::npos, press == 1) << rftext;
    }
    SavePicture(*Snapshot(), "way-journal-wrapped.png");
    // OK, Return, J and Esc each close it; Esc does not open the menu.
    ClickGameButton(48, cFrame);
    EXPECT_FALSE(rfmode || rfqueue[1].active);
    for (const uint16_t key : {uint16_t(VK_RETURN), uint16_t(VK_ESCAPE)}) {
        open();
        PressKey(key);
        StepFrames(1, cFrame);
        EXPECT_FALSE(rfmode || rfqueue[1].active) << key;
        EXPECT_FALSE(mmmode);
    }
    open();
    TypeText(u"J");
    StepFrames(1, cFrame);
    EXPECT_FALSE(rfmode || rfqueue[1].active);
}

TEST_F(GameWayThrough, ASaveAskedAgainAndAgainShowsOneFormAndSavesOnce)
{
    // On the start map, in play: the first F8 saves and tells so; the presses that follow find its notice shown or
    // waiting, and neither save again nor queue another.
    const auto saves = [] { return GameState().saves; };
    const auto before = saves();
    PressKey(VK_F1 + 7);
    StepFrames(1, 1.0 / 60);
    const auto saved = saves();
    EXPECT_NE(saved, before) << "nothing was saved";
    for (int press = 1; press < 55; ++press) {
        PressKey(VK_F1 + 7);
        if (press % 10 == 0) StepFrames(1, 1.0 / 60);
    }
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_FALSE(rfqueue[1].active) << "a second form waits";
    PressKey(VK_RETURN);
    StepFrames(1, cFrame);
    EXPECT_FALSE(rfmode || rfqueue[1].active);
    EXPECT_EQ(saves(), saved) << "a press saved again under the notice";
}

// The crypt's way out as a player meets it: the lever by the barrels and the stair's red ring in the view, and the
// ring on the minimap once the stair has been seen.
TEST_F(GameWayThrough, TheCryptsLeverAndStairAreMarkedInTheViewAndOnTheMinimap)
{
    Game().ChangeLevel(1, "map_0");
    ASSERT_EQ(mapid, "map_0");
    AnswerRequests();
    SetDown(10, 3, 0);
    StepFrames(2, cFrame);
    SavePicture(*Snapshot(), "way-crypt-lever.png");
    SetDown(17, 6, 3);
    StepFrames(2, cFrame);
    SavePicture(*Snapshot(), "way-crypt-stair.png");
    EXPECT_EQ(levelgrid[exitx][exity].spritename, "mark_exit");

    TBitmap picture;
    const auto ring = [&picture] {
        TForm1::DrawMinimap(picture, false);
        // The ring's top edge in the middle of the exit's cell.
        const uint8_t* pixel = picture.ScanLine((mapmaxy - exity) * 20 + 3) + 4 * (exitx * 20 + 10);
        return std::make_tuple(int(pixel[2]), int(pixel[1]), int(pixel[0]));
    };
    explored[exitx][exity] = true;
    EXPECT_EQ(ring(), std::make_tuple(255, 0, 0));
    explored[exitx][exity] = false;
    EXPECT_NE(ring(), std::make_tuple(255, 0, 0)) << "unseen, the stair is not shown";
}

TEST_F(GameWayThrough, EveryActionAnswersWithNothingInFront)
{
    // In front of the start room's west wall, and of an open floor cell: the search button (5), the use button (6)
    // and Space each answer, the search by what the cell is, the use by saying there is nothing to use.
    struct TAction {
        const char* name;
        void (*act)();
        int32_t title;
    };
    const TAction actions[] = {
        {"search button", [] { ClickGameButton(5, cFrame); }, 79},
        {"use button", [] { ClickGameButton(6, cFrame); }, 494},
        {"Space", [] { PressKey(VK_SPACE), StepFrames(1, cFrame); }, 494},
    };
    for (const auto& [x, y, side] : {std::make_tuple(1, 3, 2), std::make_tuple(1, 3, 0)}) {
        for (const TAction& action : actions) {
            SCOPED_TRACE(std::string(action.name) + " facing " + std::to_string(side));
            SetDown(x, y, side);
            StepFrames(1, cFrame);
            action.act();
            ASSERT_TRUE(rfmode);
            EXPECT_EQ(rftitle, strarr[action.title]);
            EXPECT_FALSE(rftext.empty());
            EXPECT_EQ(std::make_tuple(playerx, playery), std::make_tuple(x, y));
            AnswerRequests();
        }
    }
}

} // namespace
