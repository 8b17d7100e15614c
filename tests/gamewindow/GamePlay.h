// Playing the game as a player does, for the end-to-end suites that explore and fight: the requests answered with
// Enter, the player set down on a cell (where a walk there would be long) or stepping onto one, buttons clicked
// where the last frame laid them out, and battles fought by clicks until they end.
#pragma once

#include "GLHUDObjects.h"
#include "GameWindow.h"
#include "UGH_data.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

class GamePlay : public GameWindow {
protected:
    // Frames of half a second: a step's glide and a played card's flight end within one or two.
    static constexpr double cFrame = 0.5;
    // Far more frames than a battle needs; a battle still running after them has stalled.
    static constexpr int cFrameLimit = 600;

    // Every request waiting or on screen answered with Enter, a frame after each.
    static void AnswerRequests();
    // A new character's new game on the adventure's start map, the random generator seeded, its opening texts
    // answered.
    static void NewGame(uint32_t seed);
    // The start map of a game in play, its opening texts answered: the game the test before left there, or else a
    // new one from the main menu.
    static void OnTheStartMap();
    // The player set down on (x, y) facing side, the camera settled with him and the level shown from there.
    static void SetDown(int32_t x, int32_t y, int32_t side);
    // The player set down on a free cell beside (x, y) facing it.
    static void SetDownBeside(int32_t x, int32_t y);
    // The same, then one step onto it (which activates it).
    static void StepOnto(int32_t x, int32_t y);
    // The player may act: his turn has started (and waits for no play under Confusion), no card is in flight and
    // the hand is on the table.
    static bool PlayersMove();
    // A click on game button id where the last frame laid it out.
    static void Click(int32_t id);
    // A new game's battle against the monsters queued, at the player's first move, after leaving a battle an
    // earlier test left; the random generator seeded.
    static void BattleAgainst(std::initializer_list<int32_t> queued, uint32_t seed);

    // Dies in a battle started on the level in play, whatever the battle first shows (a request answered with Enter,
    // the player set up anew): he has no HP left at each frame of it.
    static void DieInBattle()
    {
        Game().AddToBL(0);
        StepFrames(1, cFrame);
        ASSERT_TRUE(btlmode);
        for (int frame = 0; frame < cFrameLimit && !mmmode; ++frame) {
            // A request the battle shows (a note on first use) waits for its answer.
            if (rfmode) PressKey(VK_RETURN);
            if (btlmode) player.hp = 0;
            StepFrames(1, cFrame);
        }
        ASSERT_TRUE(mmmode) << "the player died";
    }

    // Frames until the battle ends: at each of the player's moves button(n) is clicked (n counts the moves), a
    // request that shows is answered, and the enemies' worth is noted while they stand. The screen at the first
    // move is kept as the picture named, when one is named.
    template <class F> static int32_t FightWith(F button, const std::string& picture = std::string())
    {
        int32_t worth = 0;
        int moves = 0;
        for (int frame = 0; frame < cFrameLimit && btlmode; ++frame) {
            if (rfmode) {
                PressKey(VK_RETURN);
            } else if (PlayersMove()) {
                if (moves == 0 && !picture.empty()) {
                    // The player's turn waits for him: frames until the enemy's picture has grown to its size.
                    float width = 0;
                    do {
                        width = Game().monster_img->Width();
                        StepFrames(1, cFrame);
                    } while (Game().monster_img->Width() != width);
                    SavePicture(*Snapshot(), picture);
                }
                Click(button(moves++));
            }
            if (btlmode) worth = Game().ebw();
            // The enemies' turns play out tick by tick; the view is drawn when the player acts.
            TickFrame(cFrame);
        }
        EXPECT_FALSE(btlmode) << "the battle did not end";
        return worth;
    }
};
