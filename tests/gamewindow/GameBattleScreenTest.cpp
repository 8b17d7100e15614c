// The battle screen as a player sees it: a battle against two enemies over several rounds, each round's screen
// kept as a picture with the first hand card's tooltip open, and every card's face side by side in one picture.
// On the way the layout's promises are checked where a person would see them: a hand card's tooltip leaves the
// battle's command buttons free, and the player's hit shows on the enemy's picture.
#include "GLHUDObjects.h"
#include "GamePlay.h"
#include "PngImage.h"
#include "RandomGenerator.h"
#include "UGH_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class GameBattleScreen : public GamePlay {
protected:
    // Whether the tooltip's box lies over one of the battle's command buttons: skip, flee, show enemy, stance and
    // the target arrows.
    static bool TooltipCoversACommand()
    {
        const TGLHUDSprite& box = *Game().tooltipbg;
        const float left = box.Position()->X() - box.Width() / 2, top = box.Position()->Y() - box.Height() / 2;
        for (const int32_t k : {16, 17, 31, 62, 59, 60}) {
            const gamebutton& b = gbuttons[k];
            if (!b.visible) continue;
            if (left < b.x + b.w / 2.0f && b.x - b.w / 2.0f < left + box.Width() && top < b.y + b.h / 2.0f &&
                b.y - b.h / 2.0f < top + box.Height())
                return true;
        }
        return false;
    }
};

TEST_F(GameBattleScreen, TwoEnemiesOverSeveralRounds)
{
    if (btlmode) PressKey(VK_F1 + 11); // a battle an earlier test left
    StepFrames(1, cFrame);
    AnswerRequests();
    SetRandSeed(4242);
    Game().ResetStats();
    mmmode = false;
    ingame = true;
    Game().StartNewGame();
    AnswerRequests();
    // A marsh wisp and a bog troll, queued as a script queues them.
    Game().AddToBL(3);
    Game().AddToBL(4);
    StepFrames(1, cFrame);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    player.hp = player.hpmax = 500; // enough to see several rounds through
    int rounds = 0;
    for (int frame = 0; frame < cFrameLimit && btlmode && rounds < 4; ++frame) {
        if (rfmode) {
            PressKey(VK_RETURN);
        } else if (PlayersMove()) {
            ++rounds;
            // The fifth card's tooltip, which opened over the stance and flight buttons below it.
            const gamebutton& card = gbuttons[14];
            MoveMouse(card.x, card.y);
            StepFrames(1, cFrame);
            SavePicture(*Snapshot(), "battle-two-enemies-round-" + std::to_string(rounds) + ".png");
            EXPECT_TRUE(Game().dctooltip->Visible()) << "round " << rounds;
            EXPECT_FALSE(TooltipCoversACommand()) << "round " << rounds;
            const int32_t hp = opponent.hp;
            Click(10 + rounds % 6);
            if (opponent.hp < hp) {
                // The hit rises from the enemy's picture, not from the player's bar.
                const auto hit = std::find_if(dmgpops.begin(), dmgpops.end(), [](const pop& p) { return p.enabled && p.tp == 3; });
                ASSERT_NE(hit, dmgpops.end());
                EXPECT_LE(hit->y, Game().monster_img->Position()->Y() + Game().monster_img->Height() / 2);
            }
        }
        TickFrame(cFrame);
    }
    EXPECT_EQ(rounds, 4);
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
}

// Every card's face (its white variant) in rows of ten, as the battle shows them.
TEST_F(GameBattleScreen, EveryCardsFaceInOnePicture)
{
    constexpr int32_t cW = 140, cH = 220, cPerRow = 10;
    const int32_t count = std::max(cardcount, 1);
    TBitmap sheet;
    sheet.SetSize(cW * std::min(count, cPerRow), cH * ((count + cPerRow - 1) / cPerRow));
    for (int32_t id = 0; id < cardcount; ++id) {
        TPngImage face;
        face.LoadFromFile(GamePath("\\textures\\cards\\en\\" + std::to_string(id) + "_0.png"));
        sheet.Canvas()->Draw(cW * (id % cPerRow), cH * (id / cPerRow), &face);
    }
    SavePicture(sheet, "card-faces.png");
    EXPECT_GT(cardcount, 40);
}

} // namespace
