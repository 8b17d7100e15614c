// The battle screen as a player sees it: a battle against two enemies over several rounds, each round's screen
// kept as a picture with the first hand card's tooltip open, and every card's face side by side in one picture.
// On the way the layout's promises are checked where a person would see them: a hand card's tooltip leaves the
// battle's command buttons free, and the player's hit shows on the enemy's picture.
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GamePlay.h"
#include "PngImage.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "ScreenParts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

class GameBattleScreen : public GamePlay {
protected:
    static void SetUpTestSuite()
    {
        GamePlay::SetUpTestSuite();
        PlayBeforeTheTests([] { BattleAgainst({3, 4}, 4242); });
    }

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

    // A new game, with the random generator seeded, after leaving a battle an earlier test left.
    static void NewGameAfterABattle(uint32_t seed)
    {
        if (btlmode) PressKey(VK_F1 + 11);
        StepFrames(1, cFrame);
        AnswerRequests();
        NewGame(seed);
    }

    // Every effect icon and counter shown lies inside the view, each counter beside its icon, and the enemy's
    // counters end left of the short log that runs down the same side.
    static void ExpectEffectsClearOfTheLogAndTheEdges()
    {
        const float logLeft = Game().battle_message->Position()->X();
        for (int32_t side = 0; side <= 1; ++side) {
            for (int32_t p = 1; p <= 100; ++p) {
                const TGLHUDSprite* icon = Game().effecticons[side][p];
                const TGLHUDText* counter = Game().effecttexts[side][p];
                if (!icon || !counter || !icon->Visible()) continue;
                SCOPED_TRACE("side " + std::to_string(side) + ", effect " + std::to_string(p));
                const float left = counter->Position()->X();
                const float right = left + static_cast<float>(counter->BitmapFont()->CalcStringWidth(counter->Text()));
                EXPECT_GT(icon->Position()->X() - icon->Width() / 2, 0.0f);
                EXPECT_LT(icon->Position()->X() + icon->Width() / 2, static_cast<float>(scrw));
                EXPECT_GT(left, 0.0f);
                EXPECT_LT(right, static_cast<float>(scrw));
                EXPECT_EQ(counter->Text().find('/'), std::string::npos) << counter->Text();
                if (side == 1) {
                    EXPECT_LE(right + 8, logLeft) << counter->Text();
                }
            }
        }
    }
};

TEST_F(GameBattleScreen, TwoEnemiesOverSeveralRounds)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({3, 4}, 4242)); // a marsh wisp and a bog troll
    player.hp = player.hpmax = 500; // enough to see several rounds through
    int rounds = 0;
    for (int frame = 0; frame < cFrameLimit && btlmode && rounds < 4; ++frame) {
        if (rfmode) {
            PressKey(VK_RETURN);
        } else if (PlayersMove()) {
            ++rounds;
            // The fifth card's tooltip, which opened over the stance and flight buttons below it.
            const gamebutton& card = gbuttons[14];
            if (rounds == 1) {
                // Effects with two-figure rounds and strengths on both sides, as a long battle has them.
                for (character* fighter : {&opponent, &btlslots[btltarget]}) {
                    fighter->e[14] = 13;
                    fighter->estr[14] = 56;
                    fighter->e[4] = 27;
                    fighter->estr[4] = 3;
                }
                player.e[4] = 12;
                player.estr[4] = 27;
                player.e[15] = 3;
                player.estr[15] = 56;
            }
            MoveMouse(card.x, card.y);
            StepFrames(1, cFrame);
            ExpectEffectsClearOfTheLogAndTheEdges();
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

// A battle with the cinder imp, whose hex confuses the player: when his turn starts with a card played at random,
// the screen shows why before the card is played. Confusion stands in his column with its rounds (and its tooltip
// names it), and the short log names the card, the effect and the imp that cast it; the card is played a moment
// later, as a play of his own takes. The screens as the first such play is named and made are kept as pictures.
TEST_F(GameBattleScreen, ACardPlayedAtRandomShowsTheConfusionAndWhoCastIt)
{
    NewGameAfterABattle(31); // the imp casts its hex in the first round
    Game().AddToBL(5); // the cinder imp
    StepFrames(1, cFrame);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    ASSERT_EQ(opponent.name, "Cinder imp");
    player.hp = player.hpmax = 500;
    const auto forcedPlays = [] {
        return std::count_if(btlmsgs.begin(), btlmsgs.end(),
                             [](const std::string& m) { return m.find(" " + strarr[cForcedPlayText] + " (") != std::string::npos; });
    };
    int seen = 0;
    // Frames of a sixtieth of a second, as the game runs them.
    for (int frame = 0; frame < 60 * 60 && btlmode && seen < 2; ++frame) {
        if (rfmode) {
            PressKey(VK_RETURN);
            continue;
        }
        const auto before = forcedPlays();
        if (PlayersMove()) Click(10 + frame % 6);
        TickFrame(1.0 / 60);
        if (forcedPlays() <= before) continue;
        ++seen;
        SCOPED_TRACE("forced play " + std::to_string(seen));
        TickFrame(1.0 / 60); // the frame after it shows its lines
        ASSERT_GT(player.e[8], 0);
        const TGLHUDSprite* icon = nullptr;
        const TGLHUDText* counter = nullptr;
        for (int32_t p = 1; p <= 100 && !icon; ++p)
            if (Game().effecticons[0][p]->Visible() && Game().effecticons[0][p]->Material()->LibMaterialName() == "effect_9") {
                icon = Game().effecticons[0][p];
                counter = Game().effecttexts[0][p];
            }
        ASSERT_NE(icon, nullptr) << "Confusion stands in the player's column";
        EXPECT_TRUE(counter->Visible());
        EXPECT_EQ(counter->Text(), std::to_string(player.e[8])) << "with its rounds";
        // The short log as one text, its lines joined again.
        std::string log = Game().battle_message->Text();
        for (size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos;) log.replace(at, 2, " ");
        // The play is named with its card before it is made, and made only after a pause.
        const int32_t slot = ForcedPlaySlot();
        ASSERT_GE(slot, 0) << "the play waits";
        const std::string named = strarr[cForcedPlayText] + " (" + strarr[170] + ", Cinder imp): " +
                                  cards[player.hand[slot]].name + ".";
        EXPECT_NE(log.find(named), std::string::npos) << log;
        EXPECT_FALSE(PlayersMove());
        if (seen == 1) {
            SavePicture(*Snapshot(), "battle-card-played-at-random.png");
            MoveMouse(static_cast<int32_t>(icon->Position()->X()), static_cast<int32_t>(icon->Position()->Y()));
            StepFrames(1, 1.0 / 60);
            EXPECT_TRUE(Game().dctooltip->Visible());
            EXPECT_EQ(Game().tooltiptxt->Text().find(strarr[170]), 0u) << Game().tooltiptxt->Text();
            SavePicture(*Snapshot(), "battle-card-played-at-random-tooltip.png");
        }
        // A second later the card has not been played yet; then it is, as it was named.
        for (int frame = 0; frame < 60; ++frame) TickFrame(1.0 / 60);
        EXPECT_EQ(ForcedPlaySlot(), slot);
        for (int frame = 0; frame < 120 && ForcedPlaySlot() >= 0; ++frame) TickFrame(1.0 / 60);
        EXPECT_EQ(ForcedPlaySlot(), -1);
        if (seen == 1) SavePicture(*Snapshot(), "battle-card-played-at-random-played.png");
    }
    EXPECT_EQ(seen, 2) << "the imp's hex took two plays";
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
}

// Against the warden: the flee button shows the flight's true chance (the share of the player's speed draws that
// beat the warden's speed), and a card that keeps the turn says so in the short log before the player plays again.
// The screen with the kept turn and the flee button's tooltip is kept as a picture.
TEST_F(GameBattleScreen, TheFleeButtonsChanceAndAKeptTurnShow)
{
    NewGameAfterABattle(77);
    Game().AddToBL(2); // the warden
    StepFrames(1, cFrame);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    ASSERT_EQ(opponent.name, "Warden");
    player.hp = player.hpmax = 500;
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        TickFrame(cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    player.e.Fill(0);
    opponent.e.Fill(0);
    StepFrames(1, cFrame);
    const int32_t draws = std::max(player.speed, 1);
    int32_t away = 0;
    for (int32_t draw = 0; draw < draws; ++draw) away += draw > opponent.speed;
    const int32_t chance = static_cast<int32_t>(std::nearbyint(100.0 * away / draws));
    EXPECT_EQ(gbuttons[17].caption, strarr[127] + " (" + std::to_string(chance) + "%)")
        << "speed " << player.speed << " against " << opponent.speed;

    // Quicken keeps the turn while the player's bow beats the target's.
    player.bow = 1000;
    player.hand.Fill(38);
    Click(10);
    for (int frame = 0; frame < 60 && !PlayersMove(); ++frame) StepFrames(1, cFrame);
    ASSERT_TRUE(PlayersMove()) << "the turn came back at once";
    // A text shown over several lines as one (a wrapped line keeps its space at the break).
    const auto joined = [](std::string text) {
        for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
            text.replace(at, 2, at > 0 && text[at - 1] == ' ' ? "" : " ");
        return text;
    };
    const std::string log = joined(Game().battle_message->Text());
    EXPECT_NE(log.find(player.name + " " + strarr[cKeptTurnText]), std::string::npos) << log;
    const gamebutton& flee = gbuttons[17];
    MoveMouse(flee.x, flee.y);
    StepFrames(1, cFrame);
    EXPECT_TRUE(Game().dctooltip->Visible());
    // The tooltip says what the chance depends on and the speeds it sets against each other.
    const std::string tip = joined(Game().tooltiptxt->Text());
    EXPECT_TRUE(tip.starts_with(strarr[415] + " " + strarr[cFlightDependsText])) << tip;
    EXPECT_NE(tip.find(player.name + " " + std::to_string(player.speed)), std::string::npos) << tip;
    EXPECT_NE(tip.find(opponent.name + " " + std::to_string(opponent.speed)), std::string::npos) << tip;
    SavePicture(*Snapshot(), "battle-kept-turn-and-flee-chance.png");
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
}

// A timed effect's tick is told in the short log and its number rises from the fighter it wounds: the player burns
// and the rat is chilled; after a skipped turn both ticks stand in the log, the player's Burning counts its rounds
// in his column, and the screen is kept as a picture.
TEST_F(GameBattleScreen, AnEffectsTickIsToldInTheLogAndRisesFromItsBearer)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({0}, 4244)); // a cellar rat
    player.hp = player.hpmax = 500;
    player.e[6] = 3;
    player.estr[6] = 2;
    for (character* rat : {&opponent, &btlslots[btltarget]}) {
        rat->hp = rat->hpmax = 500;
        rat->e[9] = 3;
    }
    // The turn is skipped (a fast player waits first): the rat acts, chilled, and the player's next turn starts
    // burning.
    for (int n = 0; n < 2 && PlayersMove(); ++n) Click(16);
    const std::string ratLine = opponent.name + ": " + strarr[239] + " 3 " + strarr[66];
    const std::string playerLine = player.name + ": " + strarr[240] + " 2 " + strarr[66];
    bool ratTold = false;
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        ratTold = ratTold || std::find(btlmsgs.begin(), btlmsgs.end(), ratLine) != btlmsgs.end();
        StepFrames(1, cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    EXPECT_TRUE(ratTold) << "the rat's tick was told";
    EXPECT_NE(std::find(btlmsgs.begin(), btlmsgs.end(), playerLine), btlmsgs.end()) << ::testing::PrintToString(btlmsgs);
    // The player's wound rises from his own bar, in red.
    const auto burn = std::find_if(dmgpops.begin(), dmgpops.end(), [](const pop& p) { return p.enabled && p.tp == 0; });
    ASSERT_NE(burn, dmgpops.end());
    EXPECT_GT(burn->y, Game().monster_img->Position()->Y() + Game().monster_img->Height() / 2) << "below the enemy";
    StepFrames(1, 1.0 / 60);
    std::string log = Game().battle_message->Text();
    for (size_t at = 0; (at = log.find("\r\n", at)) != std::string::npos;) log.replace(at, 2, at > 0 && log[at - 1] == ' ' ? "" : " ");
    EXPECT_NE(log.find(playerLine), std::string::npos) << log;
    bool counted = false;
    for (int32_t p = 1; p <= 100; ++p)
        if (Game().effecticons[0][p]->Visible() && Game().effecticons[0][p]->Material()->LibMaterialName() == "effect_7") {
            counted = true;
            EXPECT_EQ(Game().effecttexts[0][p]->Text(), "2") << "two of the player's turns burn yet";
        }
    EXPECT_TRUE(counted) << "Burning stands in the player's column";
    SavePicture(*Snapshot(), "battle-effect-tick.png");
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
}

// The battle screen's part of the given name, or none.
std::optional<TBattlePart> ShownPart(const std::string& name)
{
    for (TBattlePart& part : BattleScreenParts(*Form1))
        if (part.Name == name) return part;
    return std::nullopt;
}

// Every timed effect the game names may stand on a fighter: put on the player and on the enemy at the player's
// move, each shows in both columns with its own picture and a tooltip that names it.
TEST_F(GameBattleScreen, EveryEffectShowsItsIconOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({0}, 4245)); // a cellar rat
    int32_t named = 0;
    for (int32_t type = 1; TForm1::GetETypeName(type, strarr) != "--none--"; ++type) {
        const std::string name = TForm1::GetETypeName(type, strarr);
        SCOPED_TRACE("effect " + std::to_string(type) + " " + name);
        ++named;
        for (character* fighter : {&player, &opponent}) {
            fighter->e.Fill(0);
            fighter->e[type - 1] = 3;
            fighter->estr[type - 1] = 2;
        }
        Game().VisualizeBattle(shownenemy);
        StepFrames(1, cFrame);
        const std::string picture = "effect_" + std::to_string(type);
        for (int32_t side = 0; side <= 1; ++side) {
            std::optional<TBattlePart> shown;
            for (int32_t p = 1; p <= 100 && !shown; ++p) {
                const TGLHUDSprite* icon = Game().effecticons[side][p];
                if (icon->Visible() && icon->Material()->LibMaterialName() == picture)
                    shown = ShownPart((side == 0 ? "the player's effect " : "the enemy's effect ") + std::to_string(p));
            }
            ASSERT_TRUE(shown) << "side " << side << ": no icon";
            EXPECT_EQ(shown->Kind, TBattlePartKind::Icon);
            EXPECT_NE(shown->Tip.find(name), std::string::npos) << shown->Tip;
            const TGLLibMaterial* material = Game().matlib->LibMaterialByName(picture);
            ASSERT_NE(material, nullptr);
            EXPECT_FALSE(material->Material()->Texture()->Disabled()) << "its picture";
        }
    }
    EXPECT_GE(named, 24);
    player.e.Fill(0);
    opponent.e.Fill(0);
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
}

// Against two enemies the player's maximum holds the battle's share: the hit points and their bar say in their
// tooltip what his own maximum is and what the battle adds; when the battle is over his maximum is his own again.
// The played cards are labelled whose they are, and each tells what its play does.
TEST_F(GameBattleScreen, TheHitPointsSayWhereTheirMaximumComesFromAndThePlayedCardsWhoseTheyAre)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({3, 4}, 4242)); // a marsh wisp and a bog troll
    StepFrames(1, cFrame);
    const int32_t inBattle = player.hpmax;
    const std::optional<TBattlePart> points = ShownPart("the hit points"), bar = ShownPart("the hit point bar");
    ASSERT_TRUE(points && bar);
    EXPECT_EQ(points->Tip, bar->Tip);
    const std::string& tip = points->Tip;
    const size_t own = tip.find(strarr[cOwnMaxHPText] + ": ");
    const size_t added = tip.find("\r\n+");
    ASSERT_NE(own, std::string::npos) << tip;
    ASSERT_NE(added, std::string::npos) << "the battle adds to the maximum: " << tip;
    const int32_t ownMax = std::stoi(tip.substr(own + strarr[cOwnMaxHPText].size() + 2));
    const int32_t share = std::stoi(tip.substr(added + 3));
    EXPECT_EQ(ownMax + share, inBattle) << tip;
    EXPECT_NE(tip.find(std::to_string(share) + ": " + strarr[cBattleMaxHPText].substr(0, 10)), std::string::npos) << tip;
    EXPECT_NE(Game().player_hp->Text().find(std::to_string(ownMax) + "+" + std::to_string(share)), std::string::npos)
        << Game().player_hp->Text();

    Click(10);
    for (int frame = 0; frame < cFrameLimit && !PlayersMove() && btlmode; ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        TickFrame(cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    ASSERT_GE(lastplayercard, 0);
    const std::optional<TBattlePart> mine = ShownPart("the player's played card");
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->Tip.starts_with(cards[lastplayercard].name)) << mine->Tip;
    for (const auto& [label, text] : {std::pair{"the player's played card's label", cYourCardText},
                                      std::pair{"the enemy's played card's label", cEnemysCardText}}) {
        const std::optional<TBattlePart> shown = ShownPart(label);
        ASSERT_TRUE(shown) << label;
        std::string joined = Game().usedcard2_label->Text() + " " + Game().usedcard_label->Text();
        for (size_t at = 0; (at = joined.find("\r\n", at)) != std::string::npos;) joined.replace(at, 2, " ");
        EXPECT_NE(joined.find(strarr[text]), std::string::npos) << joined;
    }
    SavePicture(*Snapshot(), "battle-played-cards-labelled.png");

    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
    EXPECT_EQ(player.hpmax, ownMax) << "the maximum outside the battle";
}

// An enemy felled by the player's card is told in the log once, after the lines of the blow; the one still standing
// is not.
TEST_F(GameBattleScreen, AnEnemyWhoFallsIsToldOnce)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({0, 0}, 4246)); // two cellar rats
    player.hp = player.hpmax = 500;
    for (character* target : {&opponent, &btlslots[btltarget]}) target->hp = 1;
    const std::string fallen = opponent.name + " " + strarr[cFallsText];
    // A card that deals damage.
    int32_t slot = -1;
    for (int32_t k = 0; k < 6 && slot < 0; ++k)
        if (cards[player.hand[k]].dmgph > 0) slot = k;
    ASSERT_GE(slot, 0) << "a damaging card in the hand";
    // A fallen target gives way to the next enemy standing: his slot tells.
    const int32_t target = btltarget;
    clearbtlmsgs();
    Click(10 + slot);
    // The short frames of the blow's flight and the next enemy's turn, the log kept within the turn.
    for (int frame = 0; frame < 8 && btlmode; ++frame) TickFrame(cFrame / 4);
    ASSERT_LE(btlslots[target].hp, 0) << "the rat fell";
    const auto told = [](const std::string& line) {
        return std::count_if(btlmsgs.begin(), btlmsgs.end(), [&](const std::string& m) { return m.find(line) != std::string::npos; });
    };
    EXPECT_EQ(told(fallen), 1) << ::testing::PrintToString(btlmsgs);
    EXPECT_EQ(told(strarr[cFallsText]), 1) << "the rat still standing is not told";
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
