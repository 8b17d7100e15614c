// The game buttons: the hit test, the frame pass (visibility by screen, places, pointer look, pictures) and the
// clicks, on an unshown main window whose texts are "s<n>".
#include "UGH_main.h"

#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLWin32Viewer.h"
#include "UGH_data.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class Buttons : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        for (int32_t i = 401; i <= 420; ++i) strarr[i] = "s" + std::to_string(i);
        cardsize = 0;
        form->prepareuiobjects();
        form->definebutsets();
        // Whatever an earlier test left of the pages and the settings (the new window has put back the turn and the
        // pointer).
        ClearPages();
        scrw = fullw = 1024;
        scrh = fullh = 768;
        halfw = 512;
        halfh = 384;
    }
    void TearDown() override
    {
        ClearPages();
        MainWindowLevel::TearDown();
    }
    static void ClearPages()
    {
        itemlistcards = false;
        itempage = shownspell = specialcd = 0;
        fullscreen = hardcore = false;
        frameerrors.clear();
    }

    std::set<int32_t> Shown() const
    {
        std::set<int32_t> shown;
        for (int32_t id = 0; id <= 62; ++id) {
            EXPECT_EQ(form->gbsprites[id]->Visible(), form->gbtexts[id]->Visible()) << id;
            if (form->gbsprites[id]->Visible()) shown.insert(id);
        }
        return shown;
    }
    std::string Picture(int32_t id) const { return form->gbsprites[id]->Material()->LibMaterialName(); }
    // The pointer moved onto button id (-1: off every button), as the pointer handler leaves it.
    static void Hover(int32_t id) { hoverbut = lasthoverbut = id; }
    void SetBox(TGLHUDSprite* sprite, float x, float y, float w, float h)
    {
        sprite->Position()->SetPoint(x, y, 0);
        sprite->SetWidth(w);
        sprite->SetHeight(h);
    }
};

TEST(ButtonHitTest, EdgesAreInsideAndTheHighestOfOverlappingButtonsWins)
{
    ResetGameTables();
    const auto put = [](int32_t id, int32_t x, int32_t y, int32_t w, int32_t h, bool visible) {
        gamebutton& b = gbuttons[id];
        b.x = x;
        b.y = y;
        b.w = w;
        b.h = h;
        b.visible = visible;
    };
    put(3, 100, 100, 41, 20, true);
    put(7, 130, 100, 40, 20, true);
    put(9, 300, 300, 50, 50, false);
    const struct {
        int32_t x, y, id;
    } cases[] = {
        {79, 100, -1},  // half of 41 is 20.5: 79 lies outside
        {80, 90, 3},    // top-left corner
        {80, 110, 3},   // bottom-left corner
        {80, 111, -1},
        {110, 100, 7},  // left edge of 7 over 3
        {120, 100, 7},  // inside both
        {150, 110, 7},  // bottom-right corner of 7
        {151, 100, -1},
        {300, 300, -1}, // a hidden button is never under the pointer
    };
    for (const auto& c : cases) EXPECT_EQ(getbutundercursor(c.x, c.y), c.id) << c.x << ", " << c.y;
    ResetGameTables();
}

TEST_F(Buttons, EachScreenShowsItsButtons)
{
    const struct {
        const char *name, *map;
        bool mm, in, inv, gen, enemy;
        int32_t points;
        bool perkPanel, itemList;
        std::set<int32_t> shown;
    } cases[] = {
        // "Back to the game" (52) only with a game to go back to.
        {"main menu", "mm_map", true, false, false, false, false, 0, false, false, {20, 21, 22, 32, 36, 61}},
        {"exploring", "startmap", false, true, false, false, false, 0, false, false, {5, 6, 7, 28, 51, 54}},
        {"character screen", "startmap", false, true, true, false, false, 0, false, false, {0, 19, 29, 47}},
        {"with points", "startmap", false, true, true, false, false, 1, false, false, {0, 1, 2, 3, 4, 19, 29, 47}},
        {"the opponent shown", "startmap", false, true, true, false, true, 3, false, false, {0, 30}},
        {"a new character", "startmap", false, false, true, true, false, 0, false, false,
         {0, 19, 23, 24, 25, 26, 37}},
        {"perk panel", "startmap", false, true, true, false, false, 0, true, false, {0, 8, 9, 18, 19, 29, 47}},
        {"item list", "startmap", false, true, false, false, false, 0, false, true,
         {5, 6, 7, 28, 38, 39, 50, 51, 54}},
        {"the menu in game", "startmap", true, false, false, false, false, 0, true, true,
         {8, 9, 18, 20, 21, 22, 32, 36, 38, 39, 50, 52, 61}},
    };
    const std::string map = mapid;
    for (const auto& c : cases) {
        mapid = c.map;
        mmmode = c.mm;
        ingame = c.in;
        invmode = c.inv;
        chargen = c.gen;
        showenemy = c.enemy;
        player.bonuspoints = c.points;
        form->csperkbg->SetVisible(c.perkPanel);
        form->inventory->SetVisible(c.itemList);
        form->ProcessButtons();
        EXPECT_EQ(Shown(), c.shown) << c.name;
        EXPECT_EQ(frameerrors, "") << c.name;
    }
    mapid = map;
}

TEST_F(Buttons, PicturesFollowThePointerAndAreOnlyAssignedWhenTheirNameChanges)
{
    ingame = true;
    Hover(5);
    form->ProcessButtons();
    EXPECT_EQ(Picture(5), "search_1");
    EXPECT_EQ(Picture(6), "use_0");

    // A steady frame leaves the sprites' materials alone.
    form->gbsprites[6]->Material()->SetLibMaterialName("elsewhere");
    form->ProcessButtons();
    EXPECT_EQ(Picture(6), "elsewhere");
    Hover(6);
    form->ProcessButtons();
    EXPECT_EQ(Picture(6), "use_1");
    EXPECT_EQ(Picture(5), "search_0");

    ingame = false;
    mmmode = true;
    Hover(-1);
    form->ProcessButtons();
    EXPECT_EQ(Picture(20), "but_0");
    EXPECT_EQ(form->gbtexts[20]->Text(), "s2");
    EXPECT_EQ(form->gbtexts[20]->Alignment(), taCenter);
    EXPECT_EQ(form->gbtexts[20]->Layout(), tlCenter);
}

TEST_F(Buttons, HoverLightsAButtonAPressHoldsWhileThePointerStaysAndLeavingMakesItNormal)
{
    mmmode = true;
    Hover(21);
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[21].state, 1);
    EXPECT_EQ(gbuttons[20].state, 0);
    gbuttons[21].state = 2;
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[21].state, 2);
    EXPECT_EQ(Picture(21), "but_2");
    // Moved onto another button: the pointer handler has not caught up with it yet.
    hoverbut = 20;
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[21].state, 0);
    EXPECT_EQ(gbuttons[20].state, 0);
    Hover(-1);
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[20].state, 0);
}

TEST_F(Buttons, TheMainMenuStandsInTheMiddleUnderTheTitle)
{
    mmmode = true;
    scrw = 1025;
    scrh = 701;
    form->ProcessButtons();
    const struct {
        int32_t id, y;
    } column[] = {{20, 270}, {52, 310}, {21, 350}, {32, 390}, {36, 430}, {22, 470}};
    for (const auto& row : column) {
        EXPECT_EQ(gbuttons[row.id].x, 512) << row.id; // 512.5 rounds to even
        EXPECT_EQ(gbuttons[row.id].y, row.y) << row.id;
    }
    EXPECT_EQ(gbuttons[61].x, 80);
    EXPECT_EQ(gbuttons[61].y, 20);
    EXPECT_FLOAT_EQ(form->titlecard->Position()->X(), 512.5f);
    EXPECT_FLOAT_EQ(form->titlecard->Position()->Y(), 105);
    EXPECT_FLOAT_EQ(form->gbsprites[20]->Width(), 250);
    EXPECT_FLOAT_EQ(form->gbtexts[20]->Position()->Y(), 270);
}

TEST_F(Buttons, TheCharacterScreenOpensOnTheShownSpellbooksFirstCardAndItsCardButtonStepsOn)
{
    TScopedValue<int32_t> cards(cardcount, 20);
    opponent.spellbook.Fill(false);
    for (const int32_t id : {3, 7, 12}) opponent.spellbook[id] = true;
    player.spellbook.Fill(false);
    player.spellbook[5] = true;
    // The enemy's screen, as the battle's button opens it.
    showenemy = true;
    form->ClickGButton(31);
    ASSERT_TRUE(invmode);
    for (const int32_t expected : {3, 7, 12, 3}) {
        EXPECT_EQ(shownspell, expected);
        form->ProcessButtons();
        EXPECT_TRUE(gbuttons[30].visible);
        EXPECT_EQ(gbuttons[30].matoverride, "card_" + std::to_string(expected) + "_");
        form->ClickGButton(30);
    }
    form->OpenUI(false);
    EXPECT_FALSE(invmode || showenemy);

    // The player's own screen starts on his first card, with his attributes as they now stand.
    player.bstr = 33;
    form->OpenUI(false);
    EXPECT_EQ(shownspell, 5);
    EXPECT_EQ(player.strength, 33);
    form->OpenUI(false);
}

TEST_F(Buttons, TheCharacterScreenLaysItsButtonsOutAroundItsBackground)
{
    SetBox(form->csbackground, 400, 300, 600, 500);
    form->VAVodadViewer1->SetBounds(0, 0, 1024, 768);
    form->char_name->Position()->SetPoint(120, 80, 0);
    invmode = chargen = true;
    form->ProcessButtons();
    const struct {
        int32_t id, x, y, w, h;
    } cases[] = {
        {0, 610, 130, 150, 40}, // right edge 700 - 75 - 15
        {37, 100, 88, 25, 25},  // on the left edge, beside the name, at the middle of its 16-pixel line
        {23, 807, 713, 100, 100}, // the space right of the screen has its middle at 862
        {24, 917, 713, 100, 100},
        {25, 707, 683, 60, 25},
        {26, 707, 713, 60, 25},
    };
    for (const auto& c : cases) {
        const gamebutton& b = gbuttons[c.id];
        EXPECT_EQ(b.x, c.x) << c.id;
        EXPECT_EQ(b.y, c.y) << c.id;
        EXPECT_EQ(b.w, c.w) << c.id;
        EXPECT_EQ(b.h, c.h) << c.id;
    }
    EXPECT_EQ(gbuttons[0].caption, "s342");

    chargen = false;
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[0].x, 645);
    EXPECT_EQ(gbuttons[0].y, 125);
    EXPECT_EQ(gbuttons[0].caption, "s0");
    // 700 - 67.5 - 20 = 612.5: halves round to even.
    EXPECT_EQ(gbuttons[29].x, 612);
    EXPECT_EQ(gbuttons[29].y, 330);
    EXPECT_EQ(gbuttons[47].y, 300);
    EXPECT_EQ(gbuttons[19].y, 360);
}

TEST_F(Buttons, ThePerkPanelAndTheItemListPlaceTheirButtonsOnTheirEdges)
{
    SetBox(form->csperkbg, 500, 400, 300, 200);
    SetBox(form->ilpanel, 364, 364, 720, 720);
    form->csperkbg->SetVisible(true);
    form->inventory->SetVisible(true);
    perkpoints = 3;
    form->ProcessButtons();
    const struct {
        int32_t id, x, y;
    } cases[] = {{8, 625, 475}, {9, 375, 475}, {18, 500, 475}, {38, 29, 699}, {39, 699, 699}, {50, 699, 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(gbuttons[c.id].x, c.x) << c.id;
        EXPECT_EQ(gbuttons[c.id].y, c.y) << c.id;
    }
    EXPECT_EQ(gbuttons[18].caption, "s117");
}

// The perk panel's button counts the points to spend whenever the character screen shows, its panel closed too:
// a point gained by an orb or a level is counted before the panel is opened.
TEST_F(Buttons, ThePerksButtonCountsThePointsWithThePanelClosed)
{
    TScopedValue<bool> screen{invmode, true};
    TScopedValue<int32_t> points{perkpoints, 0};
    form->csperkbg->SetVisible(false);
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[19].caption, "s174 (0)");
    perkpoints = 1;
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[19].caption, "s174 (1)");
}

TEST_F(Buttons, TheBattleLaysTheHandOutFromTheMiddleAndShowsTheEscapeChance)
{
    btlmode = true;
    SetBox(form->monster_img, 512, 300, 200, 300);
    // On a 1024 x 768 view the row of six cards with a played card at each end is wider than the view: its gaps
    // narrow to 8, 12 and 8 pixels, the cards shrink to 120 x 189 and the row's middle stands 80 pixels and half a
    // card above the view's bottom.
    const int32_t handX[] = {188, 316, 448, 576, 708, 836};
    player.speed = 30;
    opponent.speed = 10;
    form->ProcessButtons();
    for (int32_t k = 0; k < 6; ++k) {
        EXPECT_EQ(gbuttons[10 + k].x, handX[k]) << k;
        EXPECT_EQ(gbuttons[10 + k].y, 594) << k;
        EXPECT_EQ(gbuttons[10 + k].w, 120) << k;
        EXPECT_EQ(gbuttons[10 + k].h, 189) << k;
        EXPECT_TRUE(form->gbsprites[10 + k]->Visible()) << k;
    }
    EXPECT_EQ(gbuttons[59].x, 372);
    EXPECT_EQ(gbuttons[60].x, 652); // outside the picture, as the left one
    EXPECT_EQ(gbuttons[16].x, 836);
    EXPECT_EQ(gbuttons[16].y, 594 + 114); // half a card, 5 pixels and half the button: 114.5, rounded to even
    EXPECT_EQ(gbuttons[16].caption, "s62"); // slower than 35
    EXPECT_EQ(gbuttons[31].y, gbuttons[16].y + 35);
    EXPECT_EQ(gbuttons[17].x, 836 - 125);
    EXPECT_EQ(gbuttons[62].x, 836 - 250);
    EXPECT_FALSE(form->gbsprites[53]->Visible());
    // The escape figure is the flight from the enemy the player targets: on his turn, the opponent.
    turnstarted[0] = true;

    // The share of the draws 0 .. speed - 1 whose roll beats the enemy's speed: at 30 against 10 the draws 11..29;
    // in a trance the draw counts half, rounded half to even, and 22..29 get away; speed 10 draws at most 9.
    const struct {
        int32_t mine, theirs, slowed, figure;
    } escapes[] = {{30, 10, 0, 63}, {30, 10, 1, 27}, {10, 9, 0, 0},     {10, 30, 0, 0},
                   {0, 0, 0, 0},    {0, -1, 0, 100}, {100, -100, 0, 100}, {50, 0, 0, 98},
                   {INT32_MAX, 1, 0, 100}, {INT32_MAX, INT32_MAX, 0, 0}};
    for (const auto& c : escapes) {
        player.speed = c.mine;
        opponent.speed = c.theirs;
        player.e[22] = c.slowed;
        form->ProcessButtons();
        EXPECT_EQ(gbuttons[17].caption, "s127 (" + std::to_string(c.figure) + "%)") << c.mine << " " << c.theirs;
    }
    EXPECT_EQ(gbuttons[16].caption, "s206");

    invmode = true;
    form->ProcessButtons();
    EXPECT_FALSE(form->gbsprites[10]->Visible());
    EXPECT_FALSE(form->gbsprites[17]->Visible());
}

// The escape button's figure is the flight's own chance: of every draw Random can give for the player's speed, the
// share whose roll (the draw times 1 + b, rounded half to even) beats the enemy's speed, for each b that the
// flight's perk and a stun or trance on either side make.
TEST_F(Buttons, TheEscapeFigureIsTheShareOfTheDrawsThatGetAway)
{
    btlmode = true;
    turnstarted[0] = true; // the player's turn: he flees from the opponent he targets
    perks[9].addcoded = 5; // the perk that helps a flight
    const int32_t speeds[] = {0, 1, 2, 9, 10, 11, 20, 33, 35, 100, 257};
    const int32_t enemies[] = {-1, 0, 1, 5, 9, 10, 14, 17, 40, 99, 300};
    // The effect that holds a fighter: none, a stun (type 1) or a trance (type 23).
    const int32_t holds[] = {-1, 0, 22};
    int32_t between = 0; // figures strictly between 0 and 100
    for (const bool perk : {false, true})
        for (const int32_t mine : holds)
            for (const int32_t theirs : holds) {
                const double b = (perk ? 0.25 : 0) - (mine >= 0 ? 0.5 : 0) + (theirs >= 0 ? 0.5 : 0);
                player.perks[9] = perk;
                player.e.Fill(0);
                opponent.e.Fill(0);
                if (mine >= 0) player.e[mine] = 2;
                if (theirs >= 0) opponent.e[theirs] = 2;
                for (const int32_t speed : speeds)
                    for (const int32_t enemy : enemies) {
                        player.speed = speed;
                        opponent.speed = enemy;
                        const int32_t draws = std::max(speed, 1);
                        int32_t away = 0;
                        for (int32_t draw = 0; draw < draws; ++draw) away += std::nearbyint(draw * (1 + b)) > enemy;
                        const auto figure = static_cast<int32_t>(std::nearbyint(100.0 * away / draws));
                        between += figure > 0 && figure < 100;
                        form->ProcessButtons();
                        EXPECT_EQ(gbuttons[17].caption, "s127 (" + std::to_string(figure) + "%)")
                            << "speed " << speed << " against " << enemy << ", b " << b;
                    }
            }
    EXPECT_GT(between, 300) << "the table reaches the figures between the ends";
}

TEST_F(Buttons, WhileACardFliesOnlyTheEscapeStanceAndEnemyButtonsShowAndTheSpecialCardNeedsItsPerk)
{
    btlmode = true;
    player.speed = 40;
    const std::set<int32_t> battle = {10, 11, 12, 13, 14, 15, 16, 17, 31, 59, 60, 62};
    form->ProcessButtons();
    EXPECT_EQ(Shown(), battle);
    EXPECT_EQ(gbuttons[16].caption, "s206");
    waitedturn = true;
    form->ProcessButtons();
    EXPECT_EQ(gbuttons[16].caption, "s62") << "the redraw is spent";
    EXPECT_EQ(gbuttons[16].tooltip, "s299");

    for (bool* flying : {&playercardflying, &enemycardflying}) {
        *flying = true;
        form->ProcessButtons();
        EXPECT_EQ(Shown(), (std::set<int32_t>{17, 31, 62}));
        *flying = false;
    }

    perks[9].addcoded = 18;
    player.perks[9] = true;
    form->ProcessButtons();
    std::set<int32_t> withSpecial = battle;
    withSpecial.insert(53);
    EXPECT_EQ(Shown(), withSpecial);
    EXPECT_EQ(gbuttons[53].x, gbuttons[10].x);
}

TEST_F(Buttons, BattleButtonsActOnlyInThePlayersStartedTurn)
{
    btlmode = true;
    cards[0].consumes = -1;
    btlslots[0].name = "a";
    btlslots[3].name = "b";
    btlslots[0].hp = btlslots[3].hp = 10;
    opponent = btlslots[0];
    player.luc = -1;

    // Before the turn's start nothing acts.
    for (const int32_t id : {12, 53, 16, 17, 60}) form->ClickGButton(id);
    EXPECT_EQ(btlturn, 0);
    EXPECT_EQ(btltarget, 0);
    EXPECT_EQ(player.luc, -1);
    EXPECT_FALSE(rfqueue[1].active);

    struct Case {
        int32_t id;
        int32_t luc; // the hand slot played, -1 none
        const char* title; // the request told, nullptr none
    };
    // Speed 0 escapes nothing: the attempt is told and passes the turn as a play does.
    for (const Case& c : {Case{12, 2, nullptr}, Case{16, -1, nullptr}, Case{17, -1, "s248"}}) {
        SCOPED_TRACE(c.id);
        rfqueue.Clear();
        btlturn = 0;
        turnstarted[0] = true;
        player.luc = -1;
        form->ClickGButton(c.id);
        EXPECT_EQ(btlturn, 1);
        EXPECT_EQ(player.luc, c.luc);
        EXPECT_EQ(rfqueue[1].active ? rfqueue[1].ttl_text : std::string(), std::string(c.title ? c.title : ""));
    }

    // The arrows switch the target past the free slots; the stance only before the player has acted.
    rfqueue.Clear();
    btlturn = 0;
    form->ClickGButton(60);
    EXPECT_EQ(btltarget, 3);
    form->ClickGButton(59);
    EXPECT_EQ(btltarget, 0);
    btlturn = 0;
    turndone = true;
    form->ClickGButton(62);
    EXPECT_EQ(stance, 0);
    turndone = false;
    form->ClickGButton(62);
    EXPECT_EQ(stance, 1);
    btltarget = 0;
}

// The pass goes on behind a failing section and raises its failure once it has run, for the frame's step to tell.
TEST_F(Buttons, AFailingSectionNamesItselfAndThePassGoesOn)
{
    invmode = true;
    shownspell = 5000;
    EXPECT_THROW(form->ProcessButtons(), std::exception);
    EXPECT_NE(frameerrors.find(" blocked? "), std::string::npos) << frameerrors;
    EXPECT_TRUE(form->gbsprites[0]->Visible());
    EXPECT_TRUE(form->gbsprites[29]->Visible());
}

TEST_F(Buttons, WhileARequestShowsOnlyItsButtonsAct)
{
    rfmode = true;
    rfcase = 1;
    ingame = true;
    player.bonuspoints = 1;
    for (int32_t id : {1, 7, 20, 28, 37, 51, 54}) {
        gbuttons[id].state = 2;
        form->ClickGButton(id);
        EXPECT_EQ(gbuttons[id].state, 0) << id;
    }
    EXPECT_EQ(player.bonuspoints, 1);
    EXPECT_FALSE(invmode);
    EXPECT_FALSE(mmmode);
    EXPECT_FALSE(rfqueue[1].active);
    EXPECT_TRUE(rfmode);
    form->ClickGButton(48);
    EXPECT_FALSE(rfmode);
}

// The second click of a double click, come before the frame that shows the first one's request, is not a second
// save (here refused, as hardcore refuses it) or a second journal: one request waits, not two.
TEST_F(Buttons, AClickWhileARequestWaitsForItsFrameActsNoMore)
{
    ingame = hardcore = true;
    for (const int32_t id : {28, 54}) {
        SCOPED_TRACE(id);
        rfqueue.Clear();
        form->ClickGButton(id);
        ASSERT_TRUE(rfqueue[1].active);
        form->ClickGButton(id);
        EXPECT_FALSE(rfqueue[2].active);
        EXPECT_EQ(gbuttons[id].state, 0);
    }
}

TEST_F(Buttons, APressReleasedOverAnotherButtonClicksThatOne)
{
    invmode = chargen = true;
    SetBox(form->csbackground, 400, 300, 600, 500);
    form->VAVodadViewer1->SetBounds(0, 0, 1024, 768);
    bodypartcounts[5] = bodypartcounts[3] = 3; // hair and heads of sex 0
    form->ProcessButtons();
    form->GeneralMouseMove(gbuttons[25].x, gbuttons[25].y);
    form->GeneralMouseDown(gbuttons[25].x, gbuttons[25].y, 0);
    EXPECT_EQ(gbuttons[25].state, 2);
    form->GeneralMouseMove(gbuttons[26].x, gbuttons[26].y);
    form->ProcessButtons();
    form->GeneralMouseUp(gbuttons[26].x, gbuttons[26].y, mbLeft);
    EXPECT_EQ(player.face, 1);
    EXPECT_EQ(player.hair, 0);
    EXPECT_EQ(gbuttons[25].state, 0);
}

// A request shown or answered under a pointer that has not moved: the click acts on what lies under it now.
TEST_F(Buttons, AClickTakesTheButtonUnderItAfterARequestCameOrWent)
{
    btlmode = true;
    SetBox(form->monster_img, 512, 300, 200, 300);
    SetBox(form->reqform, 450, 500, 400, 200);
    opponent.hp = 5;
    lastplayercard = -1;
    rfmode = true;
    rfcase = 1;
    form->ProcessButtons();
    const int32_t x = gbuttons[48].x, y = gbuttons[48].y;
    rfmode = false;
    form->ProcessButtons();
    ASSERT_EQ(getbutundercursor(x, y), 13) << "the OK button lies over the fourth hand card";
    form->GeneralMouseMove(x, y);

    rfmode = true;
    form->ProcessButtons();
    form->GeneralMouseDown(x, y, 0);
    form->GeneralMouseUp(x, y, mbLeft);
    EXPECT_FALSE(rfmode) << "OK answered";
    EXPECT_EQ(lastplayercard, -1) << "and no card played";

    // The request gone, the same still pointer presses the card.
    form->ProcessButtons();
    form->GeneralMouseDown(x, y, 0);
    EXPECT_EQ(hoverbut, 13);
    EXPECT_EQ(gbuttons[13].state, 2);
}

// ---- A click under a still pointer ----

// The tooltip on the screen: whether it shows, its text and its box.
struct TTipSeen {
    bool shown = false;
    std::string text;
    float x = 0, y = 0, w = 0, h = 0;
    bool operator==(const TTipSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TTipSeen& tip)
{
    if (!tip.shown) return out << "no tooltip";
    return out << "\"" << tip.text << "\" at (" << tip.x << ", " << tip.y << ") " << tip.w << " x " << tip.h;
}

// A screen the walk opens, from the plain level.
struct TWalkScreen {
    const char* name;
    std::function<void()> open;
};

class ButtonWalk : public Buttons {
protected:
    void SetUp() override
    {
        Buttons::SetUp();
        // The texts a click tells (the journal's note that its paging wrapped round among them).
        for (int32_t i = 421; i <= 460; ++i) strarr[i] = "s" + std::to_string(i);
        OpenLevel(9, 9);
        PlaceAt(5, 5);
        levelbusy = false;
        form->VAVodadViewer1->SetBounds(0, 0, 1024, 768);
        SetBox(form->csbackground, 400, 350, 600, 500);
        SetBox(form->monster_img, 512, 250, 200, 300);
        SetBox(form->reqform, 512, 384, 400, 200);
    }
    void TearDown() override
    {
        Plain();
        perkpanelshown = false;
        Buttons::TearDown();
    }

    // The level in play, nothing over it, the pointer off the view.
    void Plain()
    {
        form->VAVodadViewer1MouseLeave(nullptr);
        mmmode = invmode = chargen = showenemy = itemlistmode = btlmode = rfmode = fullscreen = false;
        ingame = true;
        mapid = "map_0";
        rfqueue.Clear();
        perkpanelshown = false;
        clearbattlelist();
        clearbtlslots();
        // Between the walk's screens: the screen before may have left a battle's turn and a pressed pointer.
        ResetBattleState();
        ResetPointerState();
        ClearPages();
        player = character{};
        // What the first frame tells of the new player's points is no part of a screen.
        Frame();
        rfqueue.Clear();
        rfmode = false;
    }
    void Frame() { form->CadencerRun(0.01); }
    // The screen as its frames lay it out.
    void OpenScreen(const TWalkScreen& screen)
    {
        Plain();
        screen.open();
        Frame();
        Frame();
    }

    // A point of button id where no other button lies over it.
    static std::optional<std::pair<int32_t, int32_t>> PointOn(int32_t id)
    {
        const gamebutton& b = gbuttons[id];
        for (const double fy : {0.0, -0.3, 0.3})
            for (const double fx : {0.0, -0.3, 0.3, -0.45, 0.45}) {
                const int32_t x = RoundInteger(b.x + fx * b.w), y = RoundInteger(b.y + fy * b.h);
                if (getbutundercursor(x, y) == id) return std::pair{x, y};
            }
        return std::nullopt;
    }
    TTipSeen TipSeen() const
    {
        if (!form->dctooltip->Visible()) return {};
        const TGLHUDSprite* box = form->tooltipbg;
        return {true, form->tooltiptxt->Text(), box->Position()->X(), box->Position()->Y(), box->Width(), box->Height()};
    }
    // What a click can change: the game's state, the requests and every button's look and place.
    static std::string Print()
    {
        std::ostringstream out;
        for (const gamebutton& b : gbuttons)
            out << b.visible << b.x << ',' << b.y << b.caption << '|' << b.tooltip << '|' << b.matoverride << ';';
        out << mmmode << ingame << invmode << chargen << showenemy << itemlistmode << btlmode << player.bstr
            << player.bint << player.bspd << player.bend << player.bonuspoints << player.sex << player.hair
            << player.face << player.luc << rfmode << rftext << jpage << rfqueue[1].active << rfqueue[1].main_text << perkpanelshown << perkcursor << shownspell
            << itempage << itemlistcards << btlturn << btltarget << stance << specialcd << perkpoints << fullscreen;
        return out.str();
    }

    // The screens on which the buttons act.
    std::vector<TWalkScreen> Screens()
    {
        const auto battle = [] {
            btlmode = true;
            ingame = false;
            for (const int32_t s : {0, 1}) {
                btlslots[s] = character{};
                btlslots[s].name = "m" + std::to_string(s);
                btlslots[s].hp = btlslots[s].hpmax = 20;
                btlslots[s].spellbook[1] = btlslots[s].spellbook[2] = true;
            }
            opponent = btlslots[0];
            btltarget = 0;
            turnstarted[0] = true;
            cards[0] = card{};
            cards[0].consumes = -1;
            player.hand.Fill(0);
            perks[9].addcoded = 18; // the special card's perk
            player.perks[9] = true;
        };
        // The played cards at rest: none flies.
        const auto atRest = [this] { form->FormResize(form.get()); };
        return {
            {"the main menu before a game",
             [] {
                 mmmode = true;
                 ingame = false;
                 mapid = "mm_map";
                 fullscreen = true; // quitting asks first
             }},
            {"the main menu over a game", [this] { form->ToggleMenu(); }},
            {"the level",
             [] {
                 hardcore = true; // saving is refused with a word
             }},
            {"the character screen with points to spend",
             [this] {
                 player.bonuspoints = 4;
                 Perks();
                 form->OpenUI(false);
             }},
            {"the perk panel",
             [this] {
                 Perks();
                 perkpanelshown = true;
                 form->OpenUI(false);
             }},
            {"a new character",
             [] {
                 chargen = invmode = true;
                 ingame = false;
                 bodypartcounts.Fill(3);
                 player.hair = 1; // either sex's button starts the look over
             }},
            {"the item list", [this] { OpenUIAndClick(29); }},
            {"a battle",
             [battle, atRest] {
                 battle();
                 atRest();
             }},
            {"the enemy's character screen",
             [this, battle] {
                 battle();
                 form->ClickGButton(31);
             }},
            {"a message", [this] { form->ShowRequestForm("A title", "A message", 0, 1, 0, ""); }},
            {"a question", [this] { form->ShowRequestForm("A title", "A question", 1, 30, 0, ""); }},
            {"a choice",
             [this] {
                 for (int32_t k = 0; k <= 5; ++k) gbuttons[40 + k].caption = "Choice " + std::to_string(k);
                 choicescript = "none";
                 form->ShowRequestForm("A title", "A choice", 0, 25, 0, "");
             }},
            {"the journal",
             [this] {
                 // Two pages to turn (a missing page shows a line naming it).
                 jseq.assign({0, 1});
                 form->OpenJournal();
             }},
        };
    }
    // Three perks to learn, the panel's cursor on the first: the panel shows its title once opened.
    void Perks()
    {
        for (const int32_t p : {0, 1, 2}) {
            perks[p].enabled = true;
            perks[p].name = "A perk of a long name " + std::to_string(p);
        }
        form->genperklist();
        perkcursor = form->GetNextEnabledPerk(1);
    }
    void OpenUIAndClick(int32_t id)
    {
        form->OpenUI(false);
        form->ClickGButton(id);
    }

    // The enemy's spellbook holds cards 1 and 2 of these.
    TScopedValue<int32_t> savedCards{cardcount, 5};
    TScopedValue<bool> savedHardcore{hardcore, false};
    TScopedValue<bool> savedTooltips{tooltips, true};
};

// Every game button clicked where its click acts, the pointer left where it clicked: once the frame has laid out
// the screen the click made, the tooltip shown is the one the pointer shows coming anew onto the same point, of
// what lies under it now (or none): a tooltip placed by the screen as it was tells about a button gone or covers
// what it does not tell about. A button no screen of the walk lets act is listed as skipped, apart from those
// checked.
TEST_F(ButtonWalk, AClickLeavesTheTooltipOfWhatNowLiesUnderTheStillPointer)
{
    const std::vector<TWalkScreen> screens = Screens();
    // The buttons each screen shows, once laid out.
    std::vector<std::set<int32_t>> shownOn;
    for (const TWalkScreen& screen : screens) {
        OpenScreen(screen);
        std::set<int32_t>& ids = shownOn.emplace_back();
        for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id)
            if (gbuttons[id].visible) ids.insert(id);
        std::cout << screen.name << ":";
        for (int32_t id : ids) std::cout << " " << id;
        std::cout << std::endl;
    }
    std::map<int32_t, std::string> skipped;
    int32_t checked = 0;
    for (int32_t id = gbuttons.Low(); id <= gbuttons.High(); ++id) {
        SCOPED_TRACE("button " + std::to_string(id));
        bool shown = false, acted = false;
        for (size_t k = 0; k < screens.size() && !acted; ++k) {
            if (!shownOn[k].contains(id)) continue;
            SCOPED_TRACE(screens[k].name);
            shown = true;
            OpenScreen(screens[k]);
            const auto at = PointOn(id);
            if (!at) continue;
            const auto [x, y] = *at;
            form->GeneralMouseMove(x, y);
            Frame();
            ASSERT_EQ(hoverbut, id);
            const std::string before = Print();
            form->GeneralMouseDown(x, y, 0);
            form->GeneralMouseUp(x, y, mbLeft);
            // The frame after the click: later ones move on (a played card flies), and with them what the tooltip
            // keeps clear of.
            Frame();
            if (Print() == before) continue;
            acted = true;
            const TTipSeen afterClick = TipSeen();
            form->VAVodadViewer1MouseLeave(nullptr);
            form->GeneralMouseMove(x, y);
            EXPECT_EQ(afterClick, TipSeen()) << "the tooltip after the click against the one the pointer finds there";
            ++checked;
        }
        if (!acted)
            skipped[id] = shown ? "its click changes nothing on the screens of the walk" : "no screen of the walk shows it";
    }
    std::string list;
    for (const auto& [id, why] : skipped) list += "\n  button " + std::to_string(id) + ": " + why;
    std::cout << checked << " buttons checked, " << skipped.size() << " skipped:" << list << std::endl;
    RecordProperty("skipped", static_cast<int>(skipped.size()));
    EXPECT_GT(checked, 0) << "the walk found no button";
    // The ones skipped, and why: the game never shows them (27 the unused third look choice; 33 to 35 and 46 the
    // active item's), and Settings (32) opens a window of its own, which a window the test does not show lacks; the
    // pointer on another window is the view's pointer leaving (Input.ThePointerLeavingTheViewTakesTheTooltipAlong).
    std::set<int32_t> skippedIds;
    for (const auto& entry : skipped) skippedIds.insert(entry.first);
    EXPECT_EQ(skippedIds, (std::set<int32_t>{27, 32, 33, 34, 35, 46})) << list;
}

TEST_F(Buttons, HairAndFaceWrapAfterTheLastPictureOfTheSex)
{
    bodypartcounts[5] = 2; // hair of sex 0
    bodypartcounts[3] = 3; // heads of sex 0
    bodypartcounts[4] = 1; // hair of sex 1
    bodypartcounts[2] = 0; // heads of sex 1
    const struct {
        int32_t sexButton, button;
        std::initializer_list<int32_t> after;
    } cases[] = {
        {23, 25, {1, 0, 1}}, {23, 26, {1, 2, 0, 1}}, {24, 25, {0, 0}}, {24, 26, {0, 0}},
    };
    for (const auto& c : cases) {
        player.hair = player.face = player.cloth = 4;
        form->ClickGButton(c.sexButton);
        EXPECT_EQ(player.sex, c.sexButton - 23);
        EXPECT_EQ(player.hair + player.face + player.cloth, 0);
        for (int32_t expected : c.after) {
            form->ClickGButton(c.button);
            EXPECT_EQ(c.button == 25 ? player.hair : player.face, expected) << c.sexButton << " " << c.button;
        }
    }
}

TEST_F(Buttons, TheSpecialCardWaitsLessTheWiserThePlayerAndACardOnTheDeadIsRefused)
{
    opponent.hp = 10;
    cards[0].consumes = -1;
    player.hand[6] = 0;
    turnstarted[0] = true;
    const struct {
        int32_t intelligence, cooldown;
    } cases[] = {{50, 4}, {150, 2}, {250, 2}, {349, 1}, {350, 1}};
    for (const auto& c : cases) {
        specialcd = btlturn = 0;
        player.intelligence = c.intelligence;
        form->ClickGButton(53);
        EXPECT_EQ(specialcd, c.cooldown) << c.intelligence;
        EXPECT_EQ(btlturn, 1) << "the card is played and the turn passes";
    }
    EXPECT_EQ(player.luc, 6);
    btlturn = 0;
    EXPECT_FALSE(rfqueue[1].active);
    form->ClickGButton(53);
    EXPECT_EQ(rfqueue[1].ttl_text, "s370");
    EXPECT_EQ(rfqueue[1].main_text, "s371 1");

    // A hand card and the special card on the dead, each refusal answered before the next click.
    opponent.hp = 0;
    for (const int32_t id : {12, 53}) {
        rfqueue.Clear();
        form->ClickGButton(id);
        EXPECT_EQ(rfqueue[1].ttl_text, "s401") << id;
        EXPECT_EQ(rfqueue[1].main_text, "s402") << id;
    }
    EXPECT_EQ(specialcd, 1);
}

// A card played on a fallen target goes to the next enemy standing, unasked.
TEST_F(Buttons, ACardPlayedOnAFallenTargetGoesToTheNextEnemyStanding)
{
    cards[0] = card();
    cards[0].consumes = -1;
    cards[0].mindam = cards[0].dmgph = 5;
    player.hand[2] = 0;
    turnstarted[0] = true;
    for (int32_t s = 0; s <= 2; ++s) {
        btlslots[s] = character();
        btlslots[s].name = "m" + std::to_string(s);
        btlslots[s].hp = s == 1 ? 0 : 20;
    }
    btltarget = 1;
    opponent = btlslots[1];
    btlturn = 0;
    form->ClickGButton(12);
    EXPECT_FALSE(rfqueue[1].active) << "no refusal";
    EXPECT_EQ(btltarget, 2);
    EXPECT_LT(btlslots[2].hp, 20) << "the card struck the enemy standing";
    EXPECT_EQ(btlturn, 1);
    clearbtlslots();
    btltarget = 0;
}

TEST_F(Buttons, TheCharacterScreenSpendsPointsAndOpensAndPagesTheItemList)
{
    player.bonuspoints = 2;
    form->ClickGButton(3);
    form->ClickGButton(1);
    form->ClickGButton(4);
    EXPECT_EQ(player.bonuspoints, 0);
    EXPECT_EQ(player.bspd, 1);
    EXPECT_EQ(player.bstr, 1);
    EXPECT_EQ(player.bend, 0);

    invmode = true;
    form->ClickGButton(47);
    EXPECT_TRUE(itemlistcards);
    EXPECT_TRUE(itemlistmode);
    EXPECT_FALSE(invmode);
    for (const auto& [button, page] : {std::pair{38, 9}, std::pair{38, 8}, std::pair{39, 9}, std::pair{39, 0}}) {
        form->ClickGButton(button);
        EXPECT_EQ(itempage, page);
    }
    form->ClickGButton(50);
    EXPECT_FALSE(itemlistmode);
    EXPECT_TRUE(invmode);
    form->ClickGButton(29);
    EXPECT_FALSE(itemlistcards);
    EXPECT_TRUE(itemlistmode);
}

TEST_F(Buttons, MenuAndExplorationClicksReachTheirScreens)
{
    mmmode = true;
    form->ClickGButton(20);
    EXPECT_TRUE(chargen);
    EXPECT_TRUE(invmode);
    EXPECT_EQ(rfqueue[1].fcase, 0); // the name entry
    EXPECT_EQ(rfqueue[1].ttl_text, "s89");

    rfqueue.Clear();
    mmmode = invmode = chargen = false;
    ingame = true;
    mapid = "map_1";
    fullscreen = true;
    form->ClickGButton(7);
    EXPECT_TRUE(invmode);
    form->ClickGButton(7);
    EXPECT_FALSE(invmode);
    form->ClickGButton(51);
    EXPECT_TRUE(mmmode);
    form->ClickGButton(22);
    EXPECT_EQ(rfqueue[1].fcase, 30);
    EXPECT_EQ(rfqueue[1].main_text, "s345");
    rfqueue.Clear();
    hardcore = true;
    form->ClickGButton(28);
    EXPECT_EQ(rfqueue[1].ttl_text, "s305");
    EXPECT_EQ(rfqueue[1].main_text, "s306");
}

} // namespace
