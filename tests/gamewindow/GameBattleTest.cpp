// Battles as a player fights them, by clicks posted to the game's view: a new game meets the first level's
// wanderer and beats it with hand cards; a new character meets the boss of the last hand-made level, only skips
// its turns and dies. The player is put beside each monster by setting his cell (the walks there are long); everything
// after is the game's own frames. The battle and the defeat are kept as pictures.
#include "GLBitmapFont.h"
#include "GLHUDObjects.h"
#include "GLMaterial.h"
#include "GLObjects.h"
#include "GLWin32Viewer.h"
#include "GamePlay.h"
#include "RandomGenerator.h"
#include "UGH_levelplay.h"
#include "UGH_data.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A wanderer met and what the player had before the battle.
struct TMeeting {
    int32_t met = -1;
    wanderer foe;
    int32_t xp = 0;
    TBoundedTable<loot, 0, 1000> items;
};

class GameBattle : public GamePlay {
protected:
    // Each test plays a new game of its own from the main menu, wherever the test before left the game (in a
    // battle, dead, on another level).
    void SetUp() override
    {
        GamePlay::SetUp();
        if (!HasFatalFailure() && !IsSkipped()) BackToTheMainMenu();
    }
    static void Picture(const std::string& name) { SavePicture(*Snapshot(), "battle-" + name + ".png"); }
    // How many pixels inside game button id's rectangle differ between two frames.
    static int32_t DifferOn(int32_t id, const TBitmap& a, const TBitmap& b)
    {
        const gamebutton& button = gbuttons[id];
        int32_t count = 0;
        for (int32_t y = std::max(0, button.y - button.h / 2); y < std::min(a.Height(), button.y + button.h / 2); ++y) {
            const uint8_t* p = a.ScanLine(y);
            const uint8_t* q = b.ScanLine(y);
            for (int32_t x = std::max(0, button.x - button.w / 2); x < std::min(a.Width(), button.x + button.w / 2); ++x) {
                const int32_t at = x * a.BytesPerPixel();
                count += p[at] != q[at] || p[at + 1] != q[at + 1] || p[at + 2] != q[at + 2];
            }
        }
        return count;
    }

    // An enabled wanderer of the level whose monster is (or is not) a boss: of those without a script (which may
    // queue more enemies) the weakest; -1 none.
    static int32_t FindWanderer(bool boss)
    {
        const auto rank = [](const wanderer& w) { return std::make_pair(!w.script.empty(), monsters[w.mtype].lvl); };
        int32_t found = -1;
        for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i) {
            const wanderer& w = wanderers[i];
            if (!w.enabled || w.mtype < 0 || w.mtype > monsters.High() || monsters[w.mtype].boss != boss) continue;
            if (found < 0 || rank(w) < rank(wanderers[found])) found = i;
        }
        return found;
    }
    // The player set down on the wanderer's cell: the next frame meets it.
    static void MeetWanderer(int32_t i)
    {
        SetDown(wanderers[i].x, wanderers[i].y, lookside);
        StepFrames(1, cFrame);
    }
    // A new game's meeting with the first level's weakest wanderer, and what the player had before it; met is -1
    // when the level has none.
    static TMeeting MeetTheFirstLevelsWanderer()
    {
        NewGame(2025);
        TMeeting meeting;
        meeting.met = FindWanderer(false);
        if (meeting.met < 0) return meeting;
        meeting = {meeting.met, wanderers[meeting.met], player.xp, items};
        MeetWanderer(meeting.met);
        return meeting;
    }

    // The cell of a battle event whose monster is (or is not) a boss; False when the level has none.
    static bool FindBattleEvent(bool boss, int32_t& x, int32_t& y)
    {
        for (x = 0; x <= mapmaxx; ++x)
            for (y = 0; y <= mapmaxy; ++y) {
                const lcell& cell = levelgrid[x][y];
                if (cell.trap && cell.traptype == 1 && cell.doorno >= 0 && cell.doorno <= monsters.High() &&
                    monsters[cell.doorno].boss == boss)
                    return true;
            }
        return false;
    }
};

TEST_F(GameBattle, ANewGameMeetsTheFirstLevelsWanderer)
{
    const TMeeting meeting = MeetTheFirstLevelsWanderer();
    ASSERT_EQ(mapid, "startmap");
    const int32_t met = meeting.met;
    ASSERT_GE(met, 0) << "the first level has a wanderer";
    const wanderer& foe = meeting.foe;
    EXPECT_FALSE(wanderers[met].enabled);
    StepFrames(1, cFrame);
    ASSERT_TRUE(btlmode);
    EXPECT_EQ(btlslots[0].enem_id, foe.mtype);
    EXPECT_EQ(shownenemy, foe.mtype);
    EXPECT_EQ(wantedtrack, "battle");
}

TEST_F(GameBattle, ANewGameBeatsTheFirstLevelsWandererWithHandCards)
{
    const TMeeting meeting = MeetTheFirstLevelsWanderer();
    const int32_t met = meeting.met;
    ASSERT_GE(met, 0) << "the first level has a wanderer";
    StepFrames(1, cFrame);
    ASSERT_TRUE(btlmode) << "the meeting began a battle";
    const wanderer& foe = meeting.foe;
    // Each hand card in turn; a fallen target gives way to the next enemy.
    const int32_t worth =
        FightWith([](int moves) { return opponent.hp <= 0 ? 60 : 10 + moves % 6; }, "battle-1-fight.png");
    for (int32_t s = 0; s <= 10; ++s) EXPECT_EQ(btlslots[s].name, "nil") << s;
    EXPECT_FALSE(Game().dctooltip->Visible()) << "the last card's tooltip went with the hand";

    ASSERT_GT(player.hp, 0) << "the player won";
    EXPECT_EQ(btlphase, 0);
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_GT(worth, 0);
    EXPECT_EQ(player.xp, meeting.xp + worth);
    // The battle's numbers are gone with it, from the frame that shows its closing message.
    StepFrames(1, cFrame);
    for (const TGLHUDText* number : Game().dmgtexts) EXPECT_FALSE(number && number->Visible()) << "a battle's number";
    // The seed's loot: at most the wanderer's own (none at a chance of 0).
    const character& kind = monsters[foe.mtype];
    for (int32_t id = items.Low(); id <= items.High(); ++id)
        if (items[id].count != meeting.items[id].count) {
            EXPECT_TRUE(kind.lootchance > 0 && (kind.loot == id || kind.loot == -1)) << "item " << id;
        }
    AnswerRequests();
    EXPECT_FALSE(wanderers[met].enabled);
    EXPECT_FALSE(wandererobjs[met] && wandererobjs[met]->Visible()) << "the wanderer is gone";
    EXPECT_FALSE(gbuttons[10].visible);
    EXPECT_TRUE(ingame);
}

// The cards just played rest at the sides of the view, above the hand: the hand's first and last cards show whole
// beside them. A rat struck past its last hit point shows none left, not a debt.
TEST_F(GameBattle, ThePlayedCardsRestAboveTheHandAndAFallenEnemyHasNoHitPointsLeft)
{
    ASSERT_GE(MeetTheFirstLevelsWanderer().met, 0);
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    // Each side's last card, landed beside the view's edges.
    lastplayercard = player.hand[0];
    lastmonstercard = opponent.hand[0];
    Game().usedcard->Material()->SetLibMaterialName("card_" + std::to_string(lastmonstercard) + "_0");
    Game().usedcard2->Material()->SetLibMaterialName("card_" + std::to_string(lastplayercard) + "_0");
    enemycardposx = Game().usedcard->Width() / 2;
    playercardposx = scrw - Game().usedcard2->Width() / 2;
    StepFrames(1, 0);
    const std::unique_ptr<TBitmap> played = Snapshot();
    SavePicture(*played, "battle-played-cards.png");
    lastplayercard = lastmonstercard = -1;
    StepFrames(1, 0);
    const std::unique_ptr<TBitmap> none = Snapshot();
    EXPECT_GT(PixelsThatDiffer(*played, *none), 140 * 220) << "the two played cards were drawn";
    for (int32_t id : {10, 15}) EXPECT_EQ(DifferOn(id, *played, *none), 0) << "hand card " << id;

    opponent.hp = -7;
    StepFrames(1, 0);
    EXPECT_NE(Game().monster_name->Text().find(": 0/" + std::to_string(opponent.hpmax) + ")"), std::string::npos)
        << Game().monster_name->Text();
}

// Turns skipped one after another fill the short log with the enemy's plays: it keeps to its box, left of the
// target button and above the enemy's played card, showing the newest of them.
TEST_F(GameBattle, SkippedTurnsKeepTheShortLogInItsBox)
{
    // A battle an earlier test left is ended with the debug key first.
    if (btlmode) PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
    NewGame(2026);
    const int32_t met = FindWanderer(false);
    ASSERT_GE(met, 0);
    MeetWanderer(met);
    StepFrames(1, cFrame);
    ASSERT_TRUE(btlmode);
    int skips = 0;
    for (int frame = 0; frame < cFrameLimit && btlmode && skips < 8; ++frame) {
        if (rfmode) {
            PressKey(VK_RETURN);
        } else if (PlayersMove() && player.hp > player.hpmax / 2) {
            Click(16);
            ++skips;
        }
        TickFrame(cFrame);
    }
    ASSERT_TRUE(btlmode) << skips << " skips, " << player.hp << " hit points";
    ASSERT_GE(btlmsgs.size(), 4u) << "the enemy's plays gathered";
    // The screen as the player sees it when his turn comes again.
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    StepFrames(1, cFrame);
    Picture("skipped-turns");
    const TGLHUDText& log = *Game().battle_message;
    const int32_t lines = static_cast<int32_t>(std::count(log.Text().begin(), log.Text().end(), '\n')) + 1;
    const float bottom = log.Position()->Y() + lines * (log.BitmapFont()->CharHeight() + log.BitmapFont()->VSpace());
    EXPECT_LE(bottom, Game().usedcard->Position()->Y() - Game().usedcard->Height() / 2) << log.Text();
    // The newest play ends the log, however its lines were broken.
    const auto letters = [](std::string text) {
        std::erase_if(text, [](char c) { return c == ' ' || c == '\r' || c == '\n'; });
        return text;
    };
    const std::string newest = letters(btlmsgs.back());
    EXPECT_TRUE(letters(log.Text()).ends_with(newest.substr(newest.size() - 12))) << log.Text();
    PressKey(VK_F1 + 11); // the debug key that leaves a battle
    StepFrames(1, cFrame);
    AnswerRequests();
    EXPECT_FALSE(btlmode);
}

TEST_F(GameBattle, AWeakCharacterSkippingEveryTurnDiesToTheBossAndStartsOverInTheMenu)
{
    // A new character, taken straight to the last hand-made level that holds the boss, at an event cell or as
    // a wanderer.
    SetRandSeed(7);
    Game().ResetStats();
    mmmode = false;
    ingame = true;
    int32_t x = -1, y = -1, boss = -1;
    bool event = false;
    for (int32_t n = 9; n >= 0 && !event && boss < 0; --n) {
        const std::string name = adventureid + std::to_string(n);
        if (!DataFileExists(GamePath("\\levels\\" + name + ".map"))) continue;
        Game().ChangeLevel(1, name);
        event = FindBattleEvent(true, x, y);
        boss = FindWanderer(true);
    }
    ASSERT_TRUE(event || boss >= 0) << "a hand-made level holds the boss";
    AnswerRequests();
    // Few hit points: the boss needs only a round or two.
    player.bend = player.endurance = 0;
    if (event)
        StepOnto(x, y);
    else
        MeetWanderer(boss);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    EXPECT_TRUE(monsters[btlslots[0].enem_id].boss);
    StepFrames(1, cFrame);
    Picture("2-boss");

    FightWith([](int) { return 16; });
    EXPECT_TRUE(mmmode);
    EXPECT_FALSE(ingame);
    EXPECT_EQ(player.lvl, 1);
    EXPECT_EQ(player.xp, 0);
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_EQ(btlslots[0].name, "nil");
    StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode);
    EXPECT_EQ(rftitle, strarr[128]);
    Picture("3-defeat");
    PressKey(VK_RETURN);
    EXPECT_FALSE(rfmode);
}

// Keys and a click begun while walking, let go once the battle that the step began waits for the player, play no
// card: the step is a press of the right button on the view, and the pointer is let go over the first hand card;
// Space, Enter and a number are pressed before the step and let go in the battle. A click of the card then plays it.
TEST_F(GameBattle, KeysAndClicksMadeWhileWalkingPlayNoCardInTheBattleTheStepBegins)
{
    if (btlmode) PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
    NewGame(2027);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(FindBattleEvent(false, x, y)) << "the start map holds a battle event";
    ASSERT_NO_FATAL_FAILURE(SetDownBeside(x, y));
    const HWND window = Game().Handle(), view = Game().VAVodadViewer1->Handle();
    const LPARAM centre = MAKELPARAM(static_cast<uint16_t>(scrw / 2), static_cast<uint16_t>(scrh / 2));
    const uint16_t keys[] = {VK_SPACE, VK_RETURN, '1'};
    for (const uint16_t key : keys) ASSERT_TRUE(PostMessage(window, WM_KEYDOWN, key, 0));
    ASSERT_TRUE(PostMessage(window, WM_CHAR, '1', 0));
    ASSERT_TRUE(PostMessage(view, WM_MOUSEMOVE, 0, centre));
    ASSERT_TRUE(PostMessage(view, WM_RBUTTONDOWN, MK_RBUTTON, centre));
    Application->ProcessMessages();
    ASSERT_EQ(std::make_pair(playerx, playery), std::make_pair(x, y)) << "the press stepped onto the event";
    for (int frame = 0; frame < cFrameLimit && !(PlayersMove() && !rfmode && !rfqueue[1].active); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    ASSERT_TRUE(PlayersMove()) << "the battle waits for the player";
    ASSERT_EQ(lastplayercard, -1);
    const gamebutton& first = gbuttons[10];
    const LPARAM onCard = MAKELPARAM(static_cast<uint16_t>(first.x), static_cast<uint16_t>(first.y));
    ASSERT_TRUE(PostMessage(view, WM_MOUSEMOVE, MK_RBUTTON, onCard));
    ASSERT_TRUE(PostMessage(view, WM_RBUTTONUP, 0, onCard));
    for (const uint16_t key : keys) ASSERT_TRUE(PostMessage(window, WM_KEYUP, key, 0));
    Application->ProcessMessages();
    StepFrames(2, cFrame);
    EXPECT_EQ(lastplayercard, -1) << "no card was played";
    EXPECT_TRUE(PlayersMove()) << "the turn still waits for the player";

    const int32_t chosen = player.hand[0];
    Click(10);
    EXPECT_EQ(lastplayercard, chosen) << "a click on the card plays it";

    // In a trance the next click loses the turn, and the short log says so.
    for (int frame = 0; frame < cFrameLimit && btlmode && !(PlayersMove() && !rfmode); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        StepFrames(1, cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    player.e[22] = 2;
    Click(10);
    EXPECT_EQ(btlmsgs, std::vector<std::string>{player.name + " " + strarr[cLostTurnText] + " (" + strarr[343] + ")."});
    StepFrames(1, cFrame);
    Picture("lost-turn");
    PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
}

// The grotto's sentry meets the player while he fights a rat: it joins the battle, and the form that tells of it
// takes the first click on its OK (the battle's buttons under it take none); the battle goes on with the rat's hit
// points and the log as they were, and the sentry beside the rat.
TEST_F(GameBattle, ASentryJoiningABattleTakesTheFormsFirstClickAndKeepsTheBattle)
{
    if (btlmode) PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
    NewGame(2031);
    Game().ChangeLevel(1, "map_2");
    AnswerRequests();
    int32_t sentry = -1;
    for (int32_t i = wanderers.Low(); i <= wanderers.High(); ++i)
        if (wanderers[i].enabled && wanderers[i].script == "sentry_battle") sentry = i;
    ASSERT_GE(sentry, 0) << "the second level has its sentry";
    Game().AddToBL(0); // a cellar rat
    StepFrames(1, cFrame);
    AnswerRequests();
    ASSERT_TRUE(btlmode);
    player.hp = player.hpmax = 500;
    for (int frame = 0; frame < cFrameLimit && !PlayersMove(); ++frame) {
        if (rfmode) PressKey(VK_RETURN);
        TickFrame(cFrame);
    }
    ASSERT_TRUE(PlayersMove());
    opponent.hp = opponent.hpmax - 3; // the rat has been hit
    const int32_t ratHp = opponent.hp;
    const std::vector<std::string> told(btlmsgs.begin(), btlmsgs.end());
    // The sentry's round brings it onto the player's cell.
    {
        const auto roamer = PlayOnWanderer(sentry);
        roamer->x = playerx;
        roamer->y = playery;
    }
    Game().ModWanderer(sentry);
    StepFrames(1, cFrame);
    int clicks = 0;
    for (int frame = 0; frame < 20 && !rfmode; ++frame) StepFrames(1, cFrame);
    ASSERT_TRUE(rfmode) << "the sentry's form shows";
    SavePicture(*Snapshot(), "battle-sentry-joins.png");
    for (; clicks < 10 && (rfmode || rfqueue[1].active); ++clicks) {
        const std::string title = rftitle;
        ASSERT_TRUE(gbuttons[48].visible);
        Click(48);
        StepFrames(1, cFrame);
        EXPECT_FALSE(rfmode && rftitle == title) << "the click on OK closed \"" << title << "\"";
    }
    EXPECT_LE(clicks, 2) << "the sentry's form and the journal's news";
    ASSERT_TRUE(btlmode);
    EXPECT_EQ(btlslots[btltarget].hp == ratHp || opponent.hp == ratHp, true) << "the rat keeps its wounds";
    int32_t standing = 0;
    for (const character& slot : btlslots) standing += slot.name != "nil";
    EXPECT_EQ(standing, 2) << "the rat and the sentry";
    for (const std::string& line : told)
        EXPECT_NE(std::find(btlmsgs.begin(), btlmsgs.end(), line), btlmsgs.end()) << "kept: " << line;
    PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
}

// "Show enemy" lists the cards the enemy holds: the card the character screen shows for it steps, click by click,
// through every card of its spellbook and back to the first, each shown as its own picture.
TEST_F(GameBattle, ShowEnemyStepsThroughEveryCardTheEnemyHolds)
{
    ASSERT_NO_FATAL_FAILURE(BattleAgainst({1}, 4244)); // a rattling skeleton
    std::set<int32_t> held;
    for (int32_t id = 0; id < cardcount; ++id)
        if (opponent.spellbook[id]) held.insert(id);
    ASSERT_GT(held.size(), 1u) << "the skeleton holds several cards";
    Click(31);
    StepFrames(1, cFrame);
    ASSERT_TRUE(showenemy);
    // The card the screen shows, by the picture its button wears.
    const auto shownCard = [] {
        const std::string picture = gbuttons[30].matoverride;
        EXPECT_TRUE(picture.starts_with("card_")) << picture;
        return std::atoi(picture.c_str() + 5);
    };
    std::vector<int32_t> shown{shownCard()};
    for (size_t k = 0; k < held.size(); ++k) {
        Click(30);
        StepFrames(1, cFrame);
        shown.push_back(shownCard());
    }
    EXPECT_EQ(std::set<int32_t>(shown.begin(), shown.end() - 1), held) << "each card the skeleton holds";
    EXPECT_EQ(shown.back(), shown.front()) << "and back to the first";
    PressKey(VK_TAB);
    StepFrames(1, cFrame);
    PressKey(VK_F1 + 11);
    StepFrames(1, cFrame);
    AnswerRequests();
}

} // namespace
