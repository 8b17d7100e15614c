/*
 * Drives the game as a player would for end-to-end tests: it starts seeded new games, answers
 * waiting requests with Enter, places the player and camera on a cell, steps onto cells, clicks
 * buttons and brings a battle to the player's first move. The methods build on one another:
 * BattleAgainst uses NewGame, which uses AnswerRequests, and StepOnto uses SetDownBeside, which
 * uses SetDown. They all act on the game's shared globals, such as its modes, the player's
 * position and the camera.
 */
#include "GamePlay.h"

#include "GLObjects.h"
#include "RandomGenerator.h"

#include <utility>

void GamePlay::NewGame(uint32_t seed)
{
    SetRandSeed(seed);
    Game().ResetStats();
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    AnswerRequests();
}

void GamePlay::BattleAgainst(std::initializer_list<int32_t> queued, uint32_t seed)
{
    if (btlmode) PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
    NewGame(seed);
    for (const int32_t monster : queued) Game().AddToBL(monster);
    StepFrames(1, cFrame);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    // Bounded by cFrameLimit so that a stalled battle fails the assertion below instead of
    // hanging.
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        TickFrame(cFrame);
    }
    ASSERT_TRUE(PlayersMove());
}

void GamePlay::AnswerRequests()
{
    StepFrames(1, cFrame);
    // The cap of 20 stops a request that keeps coming back from looping forever.
    for (int n = 0; n < 20 && (rfmode || rfqueue[1].active); ++n) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
}

void GamePlay::OnTheStartMap()
{
    // A game already idle on the start map is reused as the previous test left it.
    if (ingame && !mmmode && !rfmode && !rfqueue[1].active && !btlmode && mapid == "startmap") return;
    BackToTheMainMenu();
    SetRandSeed(2022);
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    AnswerRequests();
    // The darkening goes a frame after the last form.
    StepFrames(1, cFrame);
    ASSERT_TRUE(ingame && !rfmode && mapid == "startmap") << "the new game runs on the start map";
}

void GamePlay::SetDown(int32_t x, int32_t y, int32_t side)
{
    playerx = x;
    playery = y;
    lookside = side;
    TForm1::GetDirsFromLookside(side, lookdirx, lookdiry);
    // Cells are 20 world units apart, so cell (2, 1) puts the camera target at (40, 20).
    camtx = 20 * x;
    camty = 20 * y;
    camtz = levelgrid[x][y].plz;
    Game().mcam->Position()->SetPoint(20.0f * x, 20.0f * y, static_cast<float>(camtz));
    Game().mcam->Direction()->SetVector(static_cast<float>(lookdirx), static_cast<float>(lookdiry), 0);
    // The level shows around him as after a teleport: his cell's areas and the view from there.
    Game().CheckAvisars(x, y);
    Game().FullMBW(viewdist);
}

void GamePlay::SetDownBeside(int32_t x, int32_t y)
{
    for (int32_t side = 0; side <= 3; ++side) {
        int32_t dx = 0, dy = 0;
        TForm1::GetDirsFromLookside(side, dx, dy);
        // The cell behind (x, y) as seen facing side, so one step forward lands on (x, y). Sides
        // are tried in order from 0 to 3.
        const int32_t fromx = x - dx, fromy = y - dy;
        if (fromx < 0 || fromy < 0 || fromx > mapmaxx || fromy > mapmaxy) continue;
        const lcell& from = levelgrid[fromx][fromy];
        if (!from.passable || from.trap) continue;
        SetDown(fromx, fromy, side);
        return;
    }
    FAIL() << "no free cell beside " << x << ", " << y;
}

void GamePlay::StepOnto(int32_t x, int32_t y)
{
    SetDownBeside(x, y);
    PressKey(VK_UP);
    ASSERT_EQ(std::make_pair(playerx, playery), std::make_pair(x, y));
}

bool GamePlay::PlayersMove()
{
    return btlmode && PlayersTurn() && !playercardflying && !enemycardflying && gbuttons[10].visible;
}

void GamePlay::Click(int32_t id)
{
    ASSERT_TRUE(gbuttons[id].visible) << id;
    PressMouse(gbuttons[id].x, gbuttons[id].y);
}
