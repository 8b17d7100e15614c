// The battle flow: derived values, the opening of a battle with its enemies, and the player's commands, on an
// unshown main window over a data folder of its own.
#include "UGH_main.h"

#include "DemoContent.h"
#include "DemoData.h"
#include "DemoOutput.h"
#include "DemoSources.h"
#include "GLHUDObjects.h"
#include "RandomGenerator.h"
#include "SysUtils.h"
#include "UGHBattlelog.h"
#include "UGH_cardimage.h"
#include "UGH_data.h"
#include "VirtualKeys.h"

#include "MainWindowLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

class Battle : public MainWindowLevel {
protected:
    void SetUp() override
    {
        MainWindowLevel::SetUp();
        difficulty = 0;
        stepscale = 0;
        leveling = false;
        btltarget = 0;
        stance = 0;
        clearbattlelist();
        clearbtlslots();
        opponent = FreeBattleSlot();
        playereffectcasters.Fill(std::string());
    }
    void TearDown() override
    {
        btlmode = false;
        rfmode = false;
        for (rqftp& slot : rfqueue) slot.active = false;
        MainWindowLevel::TearDown();
    }

    // Monster type id: level lvl, every attribute and skill v.
    static void Monster(int32_t id, int32_t lvl, int32_t v)
    {
        character& m = monsters[id];
        m = character();
        m.name = "m" + std::to_string(id);
        m.lvl = lvl;
        m.strength = m.intelligence = m.speed = m.endurance = v;
        m.sword = m.bow = m.armor = m.magic = v;
        m.enem_id = id;
    }
};

TEST(BattleValues, DifficultyScaleAndSpecialCooldown)
{
    EXPECT_NEAR(difficultyscale(-3, 1), 0.973, 1e-12);
    EXPECT_EQ(difficultyscale(0, 1), 1);
    EXPECT_NEAR(difficultyscale(5, 1), 1.125, 1e-12);

    // 250 and 350 are exact halves: 2.5 rounds to 2, 3.5 to 4.
    const std::pair<int32_t, int32_t> cooldowns[] = {{50, 4}, {150, 2}, {250, 2}, {349, 1}, {350, 0}, {1000, 0}};
    for (const auto& [intelligence, cd] : cooldowns)
        EXPECT_EQ(StartSpecialCooldown(intelligence), cd) << "intelligence " << intelligence;
}

TEST(BattleValues, EnemyScalingRoundsHalvesToEven)
{
    struct TCase {
        int32_t v;
        double stepscale;
        int32_t difficulty, expected;
    };
    const TCase cases[] = {
        {10, 0.5, 0, 15}, {5, 0.5, 0, 8}, {3, 0.5, 0, 4}, // 7.5 -> 8, 4.5 -> 4
        {10, 2, 0, 30},   {10, 6, 0, 30},                 // the step scale stops at 2
        {10, 0, 0, 10},   {10, 0, 5, 11},                 // 10 x 1.125 = 11.25
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ScaleEnemyValue(c.v, c.stepscale, c.difficulty), c.expected)
            << c.v << " at " << c.stepscale << ", difficulty " << c.difficulty;
}

TEST_F(Battle, MaxHitPointsCountLevelEnduranceAndQueuedEnemies)
{
    character chr;
    chr.lvl = 1;
    chr.endurance = 10;
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), 110);
    EXPECT_EQ(form->CalcMaxHP(chr, 0, true, false), 50); // the difficulty (0) in place of the level
    perks[1].addcoded = perks[2].addcoded = 6; // a quarter more each: 137.5 -> 138, 165
    chr.perks[1] = true;
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), 138);
    chr.perks[2] = true;
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), 165);
    chr.perks[1] = chr.perks[2] = false;

    battlelist[0] = battlelist[1] = battlelist[2] = 0;
    EXPECT_EQ(pendingcount(), 2);
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), 120);
    EXPECT_EQ(form->CalcMaxHP(chr, 1, true, true), 110);
    difficulty = 5; // never fewer hit points for the queue
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), 5 * 2 * 11);
}

TEST_F(Battle, SlotsListAndTotals)
{
    EXPECT_EQ(firstfreeslot(), 0);
    for (int32_t s = 0; s <= 9; ++s) btlslots[s].name = "x";
    EXPECT_EQ(firstfreeslot(), 10);
    btlslots[10].name = "x";
    EXPECT_EQ(firstfreeslot(), -1);
    clearbtlslots();

    // The targeted slot counts through opponent even when free; the others only when taken; no negatives.
    btltarget = 1;
    opponent.hp = 7;
    btlslots[0].name = "a";
    btlslots[0].hp = 5;
    btlslots[2].name = "b";
    btlslots[2].hp = -4;
    btlslots[3].hp = 100; // free
    EXPECT_EQ(totalenemyhp(), 12);

    player.e[0] = 2;
    opponent.e[1] = 1;
    btlslots[4].e[99] = 3;
    player.estr[0] = 9;
    effecttick();
    EXPECT_EQ(player.e[0], 1);
    EXPECT_EQ(opponent.e[1], 0);
    EXPECT_EQ(btlslots[4].e[99], 2);
    EXPECT_EQ(player.estr[0], 9);
}

// Levels, endurance and hit points come from editable files: sums past Integer are held at its bounds.
TEST_F(Battle, SumsOfTheLargestValuesHoldAtIntegerBounds)
{
    character chr;
    chr.lvl = chr.endurance = INT32_MAX;
    EXPECT_EQ(form->CalcMaxHP(chr, 1, false, true), INT32_MAX);
    chr.hpmax = chr.strength = chr.intelligence = chr.speed = INT32_MAX;
    chr.sword = chr.bow = chr.armor = chr.magic = INT32_MAX;
    EXPECT_EQ(xpworth(chr), INT32_MAX);
    chr.lvl = INT32_MIN;
    EXPECT_EQ(xpworth(chr), INT32_MIN);
    chr.lvl = chr.endurance = INT32_MIN;
    EXPECT_EQ(form->CalcMaxHP(chr, 1, true, false), INT32_MIN);

    opponent.hp = INT32_MAX;
    for (int32_t s = 1; s <= 10; ++s) {
        btlslots[s].name = "giant";
        btlslots[s].hp = INT32_MAX;
    }
    EXPECT_EQ(totalenemyhp(), INT32_MAX);
    // The experience of the whole battle adds the giants' worths.
    for (int32_t s = 1; s <= 10; ++s) btlslots[s].hpmax = btlslots[s].lvl = INT32_MAX;
    EXPECT_EQ(form->ebw(), INT32_MAX);
}

TEST_F(Battle, AnEnemyJoinsScaledAndOnlyOnce)
{
    Monster(3, 1, 10);
    stepscale = 0.5;
    battlelist[0] = 3;
    battlelist[1] = 3;
    form->joinpending();
    form->joinpending();
    EXPECT_EQ(btlslots[0].blind, 0);
    EXPECT_EQ(btlslots[1].blind, 1);
    EXPECT_EQ(btlslots[2].name, "nil");
    EXPECT_EQ(btlslots[0].strength, 15);
    EXPECT_EQ(btlslots[0].magic, 15);
    EXPECT_EQ(btlslots[0].hpmax, 5 * 15);
    EXPECT_EQ(btlslots[0].hp, btlslots[0].hpmax);
    EXPECT_EQ(btlslots[0].mana, 15);
    EXPECT_EQ(addedmonster, 3);

    // Ids beyond the table and monsters named "none" never join.
    monsters[4].name = "none";
    for (int32_t id : {4, 101, -5}) form->AddEnemyToBattle(id, 5);
    EXPECT_EQ(btlslots[2].name, "nil");
}

TEST_F(Battle, LevellingRaisesAWeakerEnemyTowardThePlayer)
{
    Monster(0, 1, 0);
    leveling = true;
    player.lvl = 5;
    SetRandSeed(1);
    form->AddEnemyToBattle(0, 0);
    const character& m = btlslots[0];
    const int32_t g = m.lvl - 1;
    EXPECT_GE(g, 1);
    EXPECT_EQ(m.sword + m.bow + m.magic + m.armor, 10 * g);
    EXPECT_EQ(m.strength + m.intelligence + m.speed + m.endurance, 4 * g);
}

TEST_F(Battle, OpeningTiesGoToTheEnemy)
{
    Monster(0, 1, 10);
    player.speed = 0;
    player.intelligence = 350;
    battlelist[0] = 0;
    addbtlmsg("the last battle's play");
    form->StartBattle(0);
    EXPECT_TRUE(btlmode);
    EXPECT_EQ(btlphase, 1);
    EXPECT_EQ(btlturn, 1); // Random(0) = 0 never beats the enemy's roll
    // The short log tells this battle only: the enemy that opened it.
    EXPECT_EQ(btlmsgs, (std::vector<std::string>{strarr[63] + " m0 (0)"}));
    EXPECT_EQ(opponent.name, "m0");
    EXPECT_EQ(specialcd, 0);
    EXPECT_EQ(player.hp, player.hpmax);
}

TEST_F(Battle, SwitchingOpponentsSkipsFreeSlotsAndWraps)
{
    btlslots[0].name = "a";
    opponent = btlslots[0];
    opponent.hp = 3;
    form->SwitchOppon(1);
    EXPECT_EQ(btltarget, 0);
    EXPECT_EQ(opponent.hp, 3);

    btlslots[7].name = "h";
    form->SwitchOppon(-1);
    EXPECT_EQ(btltarget, 7);
    form->SwitchOppon(1);
    EXPECT_EQ(btltarget, 0);
    form->SwitchOppon(2);
    EXPECT_EQ(btltarget, 0);

    const int32_t captions[] = {411, 413, 412};
    for (int32_t caption : captions) {
        form->SwitchStance();
        EXPECT_EQ(gbuttons[62].caption, strarr[caption]);
    }
    EXPECT_EQ(stance, 0);
}

TEST_F(Battle, TheSingleEnemyOpeningScalesTheMonsterIntoTheOpponentAndPreparesThePlayer)
{
    Monster(3, 1, 10);
    monsters[3].jrn = 6;
    folder.Write("text/en/journal/jrn_6.txt", "page");
    stepscale = 1; // each value doubled
    std::unique_ptr<TForm9, TFreeDeleter> log{new TForm9(nullptr)};
    Form9 = log.get();
    showbtllog = true;
    player.lvl = 1;
    player.endurance = player.intelligence = 10;
    player.e[4] = 3;
    form->OldStartBattle(3);
    EXPECT_EQ(opponent.name, "m3");
    EXPECT_EQ(opponent.strength, 20);
    EXPECT_EQ(opponent.armor, 20);
    EXPECT_TRUE(form->CheckJournalUnlocked(6));
    EXPECT_EQ(log->Memo1->Lines()->Strings(log->Memo1->Lines()->Count() - 1), "m3 (3)");
    EXPECT_EQ(player.hp, 110);
    EXPECT_EQ(player.mana, 10);
    EXPECT_EQ(player.e[4], 0);
    EXPECT_EQ(btlslots[0].name, "nil") << "no slot is used";

    // No such monster: nothing changes.
    monsters[4].name = "none";
    for (const int32_t id : {4, 101, -1}) {
        player.hp = 1;
        form->OldStartBattle(id);
        EXPECT_EQ(opponent.name, "m3") << id;
        EXPECT_EQ(player.hp, 1) << id;
    }
    Form9 = nullptr;
}

// A battle against fighters of monster type 0 in the given slots, its hands all card 0 (which does nothing).
class BattleRound : public Battle {
protected:
    void SetUp() override
    {
        Battle::SetUp();
        cards[0] = card();
        cards[0].name = "nothing";
        cards[0].enabled = cards[0].active = true;
        cards[0].consumes = -1;
        Monster(0, 1, 10);
        monsters[0].spellbook[0] = monsters[0].spellen[0] = true;
        player.spellbook[0] = player.spellen[0] = true;
        player.speed = player.intelligence = player.endurance = 10;
        player.lvl = 1;
        // No card of an earlier play is still in flight: the battle does not wait for one.
        enemycardflying = playercardflying = false;
        // The test monsters' journal page is open: meeting them asks nothing, which would hold the battle.
        form->ClearJournal();
    }
    // Every request shown or waiting answered, as the player answers the journal's news before a battle.
    void AnswerRequests()
    {
        for (int32_t n = 0; n < 100 && (rfmode || rfqueue[1].active); ++n) {
            if (!rfmode) form->DisplayRequestForm();
            form->RequestFormOK();
        }
    }
    // One frame of the battle, a second after the one before; the played cards land at once.
    void Frame()
    {
        form->ControlBattle(1.0);
        enemycardflying = playercardflying = false;
    }
};

TEST_F(BattleRound, OneEnemyRoundSkipsTheFreeSlotsOneFrameEachThenTicks)
{
    battlelist[0] = 0;
    form->StartBattle(0);
    btlturn = 0;
    player.e[19] = 5;
    Frame();
    form->SkipTurn(); // speed 10: the turn passes
    ASSERT_EQ(btlturn, 1);
    Frame(); // slot 0 acts
    EXPECT_EQ(btlturn, 2);
    for (int32_t k = 0; k < 9; ++k) Frame();
    EXPECT_EQ(btlturn, 11);
    EXPECT_EQ(player.e[19], 5);
    Frame(); // slot 10 skipped: the round ends
    EXPECT_EQ(btlturn, 0);
    EXPECT_EQ(player.e[19], 4);
    EXPECT_TRUE(btlmode);
}

// A battle opened under a request (the encounter's message) waits for its answer: nobody plays behind the form,
// so neither the enemy's opening play nor a turn forced on the player happens before the player sees the battle,
// and the key or click that answers the form plays nothing.
TEST_F(BattleRound, ABattleWaitsWhileARequestIsOnScreenOrWaiting)
{
    shownenemy = 7; // the last battle's enemy
    player.speed = 0; // the enemy opens
    player.e[8] = 3; // confused: the player's turn would start with a card played at random
    player.intelligence = 0;
    form->ShowRequestForm("encounter", "an enemy", 0, 1, 0, "");
    battlelist[0] = 0;
    form->StartBattle(0);
    player.e[8] = 3;
    ASSERT_EQ(btlturn, 1);
    const std::vector<std::string> opened = btlmsgs;
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "on screen" : "waiting");
        if (shown) form->DisplayRequestForm();
        for (int32_t k = 0; k < 30; ++k) Frame();
        EXPECT_EQ(btlturn, 1) << "the enemy played behind the form";
        EXPECT_EQ(player.luc, -1) << "the player played behind the form";
        EXPECT_EQ(btlmsgs, opened);
        EXPECT_EQ(shownenemy, 0) << "the battle behind the form shows its own enemy";
    }
    uint16_t ret = VK_RETURN;
    form->FormKeyDown(nullptr, ret, {});
    char16_t cr = u'\r';
    form->FormKeyPress(nullptr, cr);
    form->FormKeyUp(nullptr, ret, {});
    ASSERT_FALSE(rfmode);
    // Answered, the battle goes on from where it opened: the enemy plays first.
    Frame();
    EXPECT_EQ(btlturn, 2);
    EXPECT_EQ(player.luc, -1);
    EXPECT_GT(btlmsgs.size(), opened.size());
}

TEST_F(BattleRound, SkippingRedrawsOnceAtSpeed35)
{
    for (const int32_t speed : {34, 35}) {
        btlturn = 0;
        waitedturn = keepturn = false;
        player.speed = speed;
        form->SkipTurn();
        EXPECT_EQ(btlturn, speed >= 35 ? 0 : 1) << speed;
        EXPECT_EQ(waitedturn, speed >= 35) << speed;
        form->SkipTurn();
        EXPECT_EQ(btlturn, speed >= 35 ? 1 : 2) << speed;
        EXPECT_FALSE(waitedturn);
    }
}

// A turn the player gives up is told in the log, and a hand drawn anew too: a skip, a wait at speed 35, a flight
// that fails.
TEST_F(BattleRound, EveryTurnGivenUpIsTold)
{
    const struct {
        const char* name;
        int32_t speed;
        void (*act)(TForm1&);
        std::string told; // after the player's name
    } cases[] = {{"skip", 10, [](TForm1& form) { form.SkipTurn(); }, " s540"},
                 {"wait", 35, [](TForm1& form) { form.SkipTurn(); }, " s541"},
                 {"failed flight", 0, [](TForm1& form) { form.TryToEscape(); }, " s542 (s250: 0. s251: "}};
    for (const int32_t text : {cSkipsText, cRedrawsText, cFleeFailsText}) strarr[text] = "s" + std::to_string(text);
    player.name = "P";
    battlelist[0] = 0;
    form->StartBattle(0);
    AnswerRequests();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        btlturn = 0;
        waitedturn = keepturn = false;
        player.speed = k.speed;
        btlmsgs.clear();
        rfqueue.Fill(rqftp{});
        k.act(*form);
        ASSERT_FALSE(btlmsgs.empty());
        EXPECT_TRUE(btlmsgs.back().starts_with(player.name + k.told)) << btlmsgs.back();
    }
    EXPECT_TRUE(btlmode) << "the flight failed";
}

TEST_F(BattleRound, MonsterChoosesByScore)
{
    const int32_t dmgph[] = {0, 20, 0, 50};
    const int32_t addhp[] = {0, 0, 15, 0};
    const int32_t hpc[] = {0, 0, 0, 40};
    for (int32_t i = 0; i < 4; ++i) {
        cards[i + 1] = card();
        cards[i + 1].dmgph = dmgph[i];
        cards[i + 1].addhp = addhp[i];
        cards[i + 1].hpc = hpc[i];
    }
    struct TCase {
        const char* what;
        int32_t playerhp, opponenthp, expected;
    };
    const TCase cases[] = {
        {"the strongest hit", 100, 100, 3},
        {"not the card that kills its user", 100, 30, 1},
        {"healing counts double below a quarter", 100, 20, 2},
        {"damage counts double on a weak player", 10, 30, 1},
    };
    player.hpmax = opponent.hpmax = 100;
    for (const TCase& c : cases) {
        for (int32_t i = 0; i <= 5; ++i) opponent.hand[i] = i <= 3 ? i + 1 : 1;
        player.hp = c.playerhp;
        opponent.hp = c.opponenthp;
        EXPECT_EQ(form->MonsterAI(), c.expected) << c.what;
    }
    opponent.hand.Fill(1);
    cards[1].dmgph = 0;
    EXPECT_EQ(form->MonsterAI(), -1);
}

TEST_F(BattleRound, VictoryRollsLootPerSlotOnce)
{
    battlelist[0] = battlelist[1] = 0;
    form->StartBattle(0);
    form->joinpending();
    btlslots[0].loot = 5;
    btlslots[1].loot = -2;
    btlslots[0].lootchance = btlslots[1].lootchance = 101;
    btlslots[1].hp = 0;
    opponent.hp = 0;
    items[5].count = 0;
    Frame(); // the last blow shows
    Frame();
    EXPECT_FALSE(btlmode);
    EXPECT_EQ(btlphase, 0);
    EXPECT_EQ(items[5].count, 1);
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_EQ(btlslots[0].name, "nil");
    Frame();
    EXPECT_EQ(items[5].count, 1);
}

// The last blow stays on screen a moment, whatever the frames' length, before the battle ends.
TEST_F(BattleRound, TheLastBlowShowsAMomentBeforeTheBattleEnds)
{
    battlelist[0] = 0;
    form->StartBattle(0);
    opponent.hp = 0;
    const int32_t xp = player.xp;
    for (int k = 0; k < 4; ++k) {
        form->ControlBattle(0.25);
        EXPECT_TRUE(btlmode) << k;
    }
    EXPECT_EQ(player.xp, xp);
    form->ControlBattle(0.25);
    EXPECT_FALSE(btlmode);
    EXPECT_GT(player.xp, xp) << "a victory";
}

// A flight leaves the enemies behind with their worth and their loot: no experience, no item, no victory told, not
// even on the frames after it. Like a failed flight, it says its roll against the enemy's speed.
TEST_F(BattleRound, AFlightGivesTheEscapesExperienceNoLootAndNoVictory)
{
    strarr[106] = "s106";
    strarr[421] = "s421";
    Monster(0, 4, 0); // too slow to stop a flight
    monsters[0].endurance = 10; // but with hit points, which the escape's experience counts
    battlelist[0] = 0;
    form->StartBattle(0);
    btlslots[0].loot = 5;
    btlslots[0].lootchance = 101;
    items[5].count = 0;
    player.xp = 0;
    player.speed = 100;
    btlturn = 0;
    Frame();
    // A quarter of the enemy's hit points times its level.
    const int32_t worth = RoundInteger(static_cast<double>(opponent.hpmax) * opponent.lvl / 4);
    ASSERT_GT(worth, 0);
    const int32_t enemyspeed = btlslots[0].speed;
    for (int attempt = 0; attempt < 20 && btlmode; ++attempt) {
        rfqueue.Fill(rqftp{});
        form->TryToEscape();
    }
    ASSERT_FALSE(btlmode);
    const std::string& told = rfqueue[1].main_text;
    int32_t roll = -1;
    ASSERT_EQ(std::sscanf(told.c_str(), "s250: %d. s251: ", &roll), 1) << told;
    EXPECT_GT(roll, enemyspeed) << told;
    EXPECT_TRUE(told.starts_with("s250: " + std::to_string(roll) + ". s251: " + std::to_string(enemyspeed) +
                                 "\r\ns104: " + std::to_string(worth)))
        << told;
    for (int k = 0; k < 3; ++k) Frame();
    EXPECT_EQ(player.xp, worth);
    EXPECT_EQ(items[5].count, 0);
    EXPECT_EQ(btlslots[0].name, "nil");
    EXPECT_EQ(battlelist[0], -2);
    EXPECT_EQ(rfqueue[1].ttl_text, "s421") << "told as an escape, not as a victory";
    EXPECT_FALSE(rfqueue[2].active) << "and nothing else";
}

// A flight gets away as often as the escape button says: over many tries the share that escapes is the chance the
// button shows, a speed of 10 against the warden's 9 never escaping (its draws reach 9 at most).
TEST_F(BattleRound, AFlightGetsAwayAsOftenAsTheChanceShown)
{
    Monster(0, 1, 0);
    const struct {
        int32_t mine, theirs, held, enemyheld, chance;
    } rows[] = {{10, 9, -1, -1, 0}, {30, 10, -1, -1, 63}, {30, 10, 22, -1, 27}, {20, 15, -1, 0, 45}, {40, 5, 0, 22, 85}};
    SetRandSeed(5);
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.mine) + " against " + std::to_string(row.theirs));
        constexpr int cTries = 2000;
        int away = 0;
        for (int t = 0; t < cTries; ++t) {
            // The player's started turn, where the button acts: its target is the opponent.
            btlmode = true;
            btlturn = 0;
            turnstarted[0] = true;
            opponent = monsters[0];
            opponent.speed = row.theirs;
            player.e.Fill(0);
            player.speed = row.mine;
            if (row.held >= 0) player.e[row.held] = 2;
            if (row.enemyheld >= 0) opponent.e[row.enemyheld] = 2;
            if (t == 0) {
                EXPECT_EQ(FlightChance(PlayersFlight(*form)), row.chance);
            }
            for (int32_t k = 1; k <= 4; ++k) rfqueue[k].active = false; // the try's news answered
            form->TryToEscape();
            away += !btlmode;
        }
        EXPECT_NEAR(100.0 * away / cTries, row.chance, 3);
    }
}

// A card whose script keeps the turn gives its player one more play in the round, and the monster too; a second
// keep in the same round passes the turn, so that the other fighters' turns and the round's end still come. Each
// kept turn is told in the short log and the battle log, or the other fighters would seem to skip their turns.
TEST_F(BattleRound, AKeptTurnGivesOneMorePlayARoundAndIsTold)
{
    folder.Write("cards/0_script.txt", "KeepTurn;");
    strarr[cKeptTurnText] = "s496";
    player.name = "p";
    battlelist[0] = 0;
    form->StartBattle(0);
    std::unique_ptr<TForm9, TFreeDeleter> log{new TForm9(nullptr)};
    TScopedValue<TForm9*> shown{Form9, log.get()};
    TScopedValue<bool> logged{showbtllog, true};
    const auto count = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::count(lines.begin(), lines.end(), line);
    };
    const auto logLines = [&] {
        std::vector<std::string> lines;
        for (int32_t k = 0; k < log->Memo1->Lines()->Count(); ++k) lines.push_back(log->Memo1->Lines()->Strings(k));
        return lines;
    };
    btlturn = 0;
    player.e[19] = 5;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Frame(); // the player's turn starts
        ASSERT_TRUE(PlayersTurn());
        form->PlayerDrawCard(0);
        EXPECT_EQ(btlturn, 0) << "kept";
        ASSERT_FALSE(btlmsgs.empty());
        EXPECT_EQ(btlmsgs.back(), "p s496") << "after the play that kept it";
        form->PlayerDrawCard(0);
        ASSERT_EQ(btlturn, 1) << "not twice";
        EXPECT_EQ(count(btlmsgs, "p s496"), 0) << "the second play passes the turn";
        playercardflying = false; // the card lands at once
        int frames = 0;
        for (; frames < 20 && btlturn != 0; ++frames) Frame();
        EXPECT_EQ(std::count_if(btlmsgs.begin(), btlmsgs.end(),
                                [](const std::string& m) { return m.starts_with("m0 " + strarr[103]); }),
                  2)
            << "the monster played twice";
        EXPECT_EQ(count(btlmsgs, "m0 s496"), 1) << "and kept its turn once";
        EXPECT_EQ(frames, 12) << "two plays of the monster and ten free slots";
        EXPECT_EQ(player.e[19], 4 - round) << "the round ended";
        EXPECT_EQ(count(logLines(), "p s496"), round + 1) << "the battle log tells each keep";
        EXPECT_EQ(count(logLines(), "m0 s496"), round + 1);
    }

    // A card played at random under confusion keeps the turn as told: the player's turn starts anew, and the
    // next play, the round's second keep, passes it.
    strarr[cForcedPlayText] = "s490";
    player.e[8] = 2;
    player.intelligence = 0; // the roll always plays
    ASSERT_EQ(btlturn, 0);
    Frame(); // the play is named
    Frame(); // and made
    EXPECT_EQ(btlturn, 0) << "kept";
    EXPECT_EQ(count(btlmsgs, "p s496"), 1);
    Frame();
    Frame();
    EXPECT_EQ(btlturn, 1) << "passed at the second play";
    EXPECT_EQ(count(logLines(), "p s496"), 3) << "no keep told for it";
}

// A card script reads the values of its play, and a script that runs later (a global or a cell script) the values
// of the last play made: a tooltip told anew works out what its card's script would do with the values of a play
// not made, and puts the last play's values back. The player plays a card with a script at the first of two
// enemies; his hand's tooltips are told anew for the second one, and the enemy's card under Show enemy for him;
// then a global script reads the target's values and swaps a card into the hand of the side that played.
TEST_F(BattleRound, AScriptAfterTheTooltipsReadsTheValuesOfTheLastPlay)
{
    folder.Write("cards/0_script.txt", "If ^sw,>,^tar; KeepTurn; EndIf;");
    TScopedValue<bool> told{tooltips, true};
    TScopedValue<bool> enemyShown{showenemy, false};
    cards[1] = cards[0];
    cards[1].name = "swapped";
    player.sword = 20;
    player.hand.Fill(0);
    const int32_t armours[] = {3, 9};
    for (int32_t s = 0; s < 2; ++s) {
        btlslots[s] = monsters[0];
        btlslots[s].name = "m" + std::to_string(s);
        btlslots[s].sword = 4 + s;
        btlslots[s].bow = 6 + s;
        btlslots[s].magic = 8 + s;
        btlslots[s].armor = armours[s];
        btlslots[s].hp = btlslots[s].hpmax = 100;
        btlslots[s].hand.Fill(0);
    }
    btltarget = 0;
    opponent = btlslots[0];
    btlmode = true;
    btlturn = 0;
    form->PlayerDrawCard(0);
    ASSERT_EQ(lastplayercard, 0) << "the card was played";
    form->SwitchOppon(1);
    ASSERT_EQ(opponent.name, "m1");
    showenemy = true;
    shownspell = 0;
    form->TellShownSpell();
    ASSERT_FALSE(gbuttons[30].tooltip.empty()) << "the enemy's card is told";
    folder.Write("scripts/after.txt", "Math 70,^tsw,+,0; Math 71,^tbw,+,0; Math 72,^tmg,+,0; Math 73,^tar,+,0; "
                                      "SwapCard 5,1;");
    form->addglobscript("after");
    form->processglobscripts();
    form->removeglobscript("after");
    EXPECT_EQ((std::vector<int32_t>{intvars[70], intvars[71], intvars[72], intvars[73]}),
              (std::vector<int32_t>{4, 6, 8, 3}))
        << "the values of the play at m0";
    EXPECT_EQ(player.hand[5], 1) << "the player played last";
    EXPECT_EQ(opponent.hand[5], 0);
}

// What a fighter does not choose is told: a turn lost to a stun or a trance, a miss of the blinded, no card to play,
// a card played at random under confusion.
TEST_F(BattleRound, EveryLostTurnAndEveryMissIsTold)
{
    for (const int32_t text : {cForcedPlayText, cLostTurnText, cMissText, cNoCardText})
        strarr[text] = "s" + std::to_string(text);
    cards[1] = cards[0];
    cards[1].name = "hit";
    cards[1].mindam = cards[1].dmgph = 20;
    Monster(0, 1, 0);
    btlslots[0] = monsters[0];
    btlslots[0].hp = btlslots[0].hpmax = 100;
    opponent = btlslots[0];
    player.name = "p";
    player.hp = player.hpmax = 100;
    struct TCase {
        const char* what;
        int32_t effect, strength, hand;
        std::string told;
    } const cases[] = {
        {"stunned", 0, 0, 1, "p s491 (s53)."},
        {"in a trance", 22, 0, 1, "p s491 (s343)."},
        {"blinded", 23, 100, 1, "p s103 hit. p s492 (s386)."},
        {"without a card", -1, 0, -1, "p s493"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        player.e.Fill(0);
        if (c.effect >= 0) {
            player.e[c.effect] = 2;
            player.estr[c.effect] = c.strength;
        }
        player.hand.Fill(c.hand);
        form->UseCard(0, 0, player, opponent);
        EXPECT_EQ(btlmsgs, std::vector<std::string>{c.told});
        EXPECT_EQ(opponent.hp, 100) << "no damage";
    }

    // A heal is no attack: blinded, it never misses, and the log tells the heal alone, as the result has it.
    cards[2] = cards[0];
    cards[2].name = "mend";
    cards[2].addhp = 15;
    player.e.Fill(0);
    player.e[23] = 2;
    player.estr[23] = 100;
    player.hp = 50;
    player.hand.Fill(2);
    form->UseCard(0, 0, player, opponent);
    EXPECT_EQ(btlmsgs, std::vector<std::string>{"p s103 mend. p " + strarr[68] + " 15 " + strarr[66]});
    EXPECT_EQ(player.hp, 65);
    player.hp = 100;

    // Confusion plays a random card as the turn starts: the play is named with its card and the enemy that cast the
    // effect first, and made only after a pause in which the player can read it, as long as his own plays take;
    // what the enemy did since the player's last move stays in the log.
    player.e.Fill(0);
    player.e[8] = 2;
    playereffectcasters[8] = "m0";
    player.intelligence = player.magic = 0; // the roll always plays; no mana comes with the turn
    player.hand.Fill(1);
    playercardflying = false;
    btlmode = true;
    btlphase = 1;
    btlturn = 0;
    turnstarted.Fill(false);
    forcedplaydone = false;
    clearbtlmsgs();
    addbtlmsg("m0 casts confusion on p");
    form->ControlBattle(0.5);
    EXPECT_EQ(btlmsgs, (std::vector<std::string>{"m0 casts confusion on p", "p s490 (s170, m0): hit."}));
    EXPECT_GE(ForcedPlaySlot(), 0);
    EXPECT_FALSE(PlayersTurn()) << "the player's clicks wait for the play";
    EXPECT_EQ(opponent.hp, 100) << "not played yet";
    form->ControlBattle(0.5);
    EXPECT_EQ(opponent.hp, 100) << "not played yet";
    form->ControlBattle(1.0);
    ASSERT_EQ(btlmsgs.size(), 3u);
    EXPECT_EQ(btlmsgs[1], "p s490 (s170, m0): hit.");
    EXPECT_TRUE(btlmsgs[2].starts_with("p s103 hit. p s64 m0 s65 ")) << btlmsgs[2];
    EXPECT_LT(opponent.hp, 100);
    EXPECT_EQ(ForcedPlaySlot(), -1);
    EXPECT_EQ(btlturn, 1);

    // Stunned as well, the player has no play for Confusion to take: the stun alone takes his turn, when he plays.
    player.e[0] = 2;
    playercardflying = false;
    btlturn = 0;
    btlphase = 1;
    turnstarted.Fill(false);
    forcedplaydone = false;
    clearbtlmsgs();
    form->ControlBattle(2.0);
    EXPECT_TRUE(btlmsgs.empty()) << ::testing::PrintToString(btlmsgs);
    EXPECT_TRUE(PlayersTurn());
    form->PlayerDrawCard(0);
    EXPECT_EQ(btlmsgs, std::vector<std::string>{"p s491 (s53)."});
    btlmode = false;
}

// Every change of hit points and mana a battle makes besides a card's hit is told in the log and rises from the
// fighter it touched: the ticks of Burning and Grave chill on either side, Regeneration, the mana the turn's start
// gives, the costs of a card; and every effect the round's end takes away is told as it ends.
TEST_F(BattleRound, EveryTickRegainAndCostIsToldOverTheFighterItTouched)
{
    for (const int32_t text : {cEndsText, cPaysText, cHitPointsText, cManaText}) strarr[text] = "s" + std::to_string(text);
    Monster(0, 1, 0);
    btlslots[0] = monsters[0];
    btlslots[0].hp = btlslots[0].hpmax = 100;
    btlslots[0].blind = 0;
    opponent = btlslots[0];
    player.name = "p";
    player.hp = player.hpmax = 100;
    player.magic = 0;
    form->pl_hpbar->Position()->SetPoint(700, 500, 0);
    form->monster_img->Position()->SetPoint(200, 150, 0);
    // Where the newest floating text rose from.
    const auto risen = [] {
        const pop* newest = nullptr;
        for (const pop& p : dmgpops)
            if (p.enabled) newest = &p;
        return newest ? std::pair{newest->x, newest->y} : std::pair{-1.0, -1.0};
    };
    const auto onPlayer = std::pair{700.0, 500.0}, onEnemy = std::pair{200.0, 150.0};
    struct TTick {
        int32_t type, strength;
        int32_t lost;   // the hit points it takes with 3 rounds left
        int32_t logged; // strarr entry of its line
    } const ticks[] = {{7, 4, 4, 240}, {10, 0, 3, 239}};
    for (const TTick& tick : ticks) {
        SCOPED_TRACE("effect type " + std::to_string(tick.type));
        for (const bool onThePlayer : {true, false}) {
            for (pop& p : dmgpops) p.enabled = false;
            character& bearer = onThePlayer ? player : opponent;
            player.e.Fill(0);
            opponent.e.Fill(0);
            bearer.e[tick.type - 1] = 3;
            bearer.estr[tick.type - 1] = tick.strength;
            const int32_t hp = bearer.hp;
            clearbtlmsgs();
            if (onThePlayer) {
                btlturn = 0;
                turnstarted.Fill(false);
                form->PlayerBTurn();
            } else {
                btlturn = 1;
                turnstarted.Fill(false);
                opponent.hand.Fill(0);
                form->MonsterTurn();
            }
            EXPECT_EQ(bearer.hp, hp - tick.lost);
            const std::string line =
                bearer.name + ": " + strarr[tick.logged] + " " + std::to_string(tick.lost) + " " + strarr[66];
            EXPECT_NE(std::find(btlmsgs.begin(), btlmsgs.end(), line), btlmsgs.end()) << ::testing::PrintToString(btlmsgs);
            EXPECT_EQ(risen(), onThePlayer ? onPlayer : onEnemy) << "the number rises from the fighter hit";
        }
    }

    // Regeneration as the card is played, the mana of the turn's start, the costs.
    player.e.Fill(0);
    player.e[4] = 2;
    player.estr[4] = 2;
    player.endurance = 10;
    player.hp = 50;
    cards[1] = cards[0];
    cards[1].name = "dear";
    cards[1].hpc = 3;
    cards[1].mc = 2;
    player.mana = player.manamax = 10;
    player.hand.Fill(1);
    form->UseCard(0, 0, player, opponent);
    EXPECT_EQ(player.hp, 50 + 2 - 3);
    EXPECT_EQ(btlmsgs, (std::vector<std::string>{"p s68 2 s66 (s57)", "p s103 dear. p s499 3 s500 p s499 2 s501"}));
    player.e.Fill(0);
    player.mana = 2;
    player.estr[13] = 5;
    player.e[13] = 2; // Meditation: 5 more mana at the turn's start
    manabonusready = false;
    btlturn = 0;
    turnstarted.Fill(false);
    clearbtlmsgs();
    form->PlayerBTurn();
    EXPECT_EQ(player.mana, 7);
    EXPECT_EQ(btlmsgs, std::vector<std::string>{"p s67 5 s66"});
    EXPECT_EQ(risen(), onPlayer);

    // The round's end: the effects it takes away are told on their bearers.
    clearbtlmsgs();
    player.e.Fill(0);
    btlslots[0].e.Fill(0);
    player.e[5] = 1;
    player.e[6] = 2;
    btlslots[0].e[1] = 1;
    TellEndingEffects(*form);
    EXPECT_EQ(btlmsgs, (std::vector<std::string>{"s58 s73 p s498", "s54 s73 m0 s498"}));
}

// An effect's icon counts the rounds it still acts on its bearer's turns, from the play that cast it to the last
// turn it acts on, and the play's line tells the same number: cast by the player on the enemy, who still acts in
// the round, or by the enemy on the player, whose turn in the round is over.
TEST_F(BattleRound, AnEffectsIconCountsTheTurnsItActsOnAndTheCastTellsThem)
{
    cards[1] = cards[0];
    cards[1].name = "weaken";
    cards[1].addeffect = 6;
    cards[1].efflgth = 2; // stored for 3 rounds
    cards[1].effdir = 1;
    Monster(0, 1, 0);
    player.name = "p";
    player.speed = 0;
    for (const bool byThePlayer : {true, false}) {
        SCOPED_TRACE(byThePlayer ? "cast by the player" : "cast by the enemy");
        // Each hand holds the weakening card until it is cast, then the card that does nothing.
        const auto deal = [](character& fighter, int32_t id) {
            fighter.spellbook.Fill(false);
            fighter.spellen.Fill(false);
            fighter.spellbook[id] = fighter.spellen[id] = true;
            fighter.hand.Fill(id);
        };
        deal(monsters[0], byThePlayer ? 0 : 1);
        deal(player, byThePlayer ? 1 : 0);
        clearbattlelist();
        clearbtlslots();
        battlelist[0] = 0;
        form->StartBattle(0);
        btlturn = 0;
        player.hp = player.hpmax = opponent.hp = opponent.hpmax = btlslots[0].hp = btlslots[0].hpmax = 1000;
        const auto bearer = [byThePlayer]() -> const character& { return byThePlayer ? btlslots[0] : player; };
        const auto icon = [byThePlayer, this] {
            form->fillefflist();
            for (const effectentry& entry : effectlists[byThePlayer ? 1 : 0])
                if (entry.type == 6) return entry.rounds;
            return 0;
        };
        int32_t told = -1, affected = 0;
        std::vector<int32_t> before, after; // the icon before and after each of the bearer's turns it acts on
        // The cast's line tells the rounds; the icon shows them from that moment.
        const auto readTheCast = [&] {
            for (const std::string& line : btlmsgs) {
                const size_t at = line.rfind(" s70 ");
                if (told >= 0 || line.find("weaken") == std::string::npos || at == std::string::npos) continue;
                told = std::stoi(line.substr(at + 5));
                EXPECT_EQ(icon(), told) << "the icon as the effect is cast";
                if (!byThePlayer) {
                    deal(btlslots[0], 0);
                    deal(opponent, 0);
                }
            }
        };
        // One of the bearer's turns, the icon read before and after it.
        const auto bearersTurn = [&](const std::function<void()>& turn) {
            if (told < 0 || bearer().e[5] <= 0) return turn();
            before.push_back(icon());
            turn();
            after.push_back(icon());
            ++affected;
        };
        for (int32_t frame = 0; frame < 200 && btlmode && (told < 0 || bearer().e[5] > 0); ++frame) {
            if (byThePlayer && btlturn == 1 && btlphase == 1)
                bearersTurn([this] { Frame(); });
            else
                Frame();
            readTheCast();
            if (!PlayersTurn()) continue;
            if (byThePlayer) {
                form->PlayerDrawCard(0);
                readTheCast();
                deal(player, 0);
            } else {
                bearersTurn([this] { form->PlayerDrawCard(0); });
            }
            playercardflying = false; // the played card lands at once
        }
        ASSERT_GE(told, 1) << ::testing::PrintToString(btlmsgs);
        EXPECT_EQ(affected, told) << "the bearer's turns it acted on";
        ASSERT_EQ(before.size(), after.size());
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(before[k], told - static_cast<int32_t>(k)) << "before turn " << k + 1;
            EXPECT_EQ(after[k], told - static_cast<int32_t>(k) - 1) << "after turn " << k + 1;
        }
        btlmode = false;
        deal(monsters[0], 0);
    }
}

// Confusion does not outlive its battle: one won while the player was confused leaves him none, and the next
// battle's first turn is his own to play, its log naming no caster of the last one.
TEST_F(BattleRound, ConfusionEndsWithItsBattle)
{
    player.intelligence = 0; // a confused turn always plays at random
    battlelist[0] = 0;
    form->StartBattle(0);
    player.e[8] = 3;
    playereffectcasters[8] = "m0";
    opponent.hp = 0;
    Frame(); // the last blow shows
    Frame();
    ASSERT_FALSE(btlmode);
    AnswerRequests(); // the victory's news
    EXPECT_EQ(player.e[8], 0) << "cleared as the battle ends";
    player.e[8] = 3; // whatever a script did outside the battle
    battlelist[0] = 0;
    form->StartBattle(0);
    EXPECT_EQ(player.e[8], 0) << "cleared as the battle starts";
    EXPECT_EQ(playereffectcasters[8], "");
    btlturn = 0;
    Frame();
    EXPECT_TRUE(PlayersTurn()) << "no card was played at random";
    EXPECT_EQ(player.luc, -1);
}

// An area card tells what each enemy takes, and a target that falls gives way at once to the next one standing.
TEST_F(BattleRound, AnAreaCardTellsEachEnemysDamageAndAFallenTargetGivesWay)
{
    cards[1] = cards[0];
    cards[1].name = "storm";
    cards[1].mindam = cards[1].dmgph = 50; // a fifth (10) to the target, half of that (5) to every other enemy
    cards[1].AOE = true;
    Monster(0, 1, 0);
    player.name = "p";
    player.strength = player.sword = 0; // no bonus to the 50
    player.hand.Fill(1);
    const char* const names[] = {"a", "b", "c"};
    for (int32_t s = 0; s < 3; ++s) {
        btlslots[s] = monsters[0];
        btlslots[s].name = names[s];
        btlslots[s].hp = btlslots[s].hpmax = 100;
    }
    btlslots[0].hp = 8;
    btltarget = 0;
    opponent = btlslots[0];
    btlmode = true;
    btlturn = 0;
    form->PlayerDrawCard(0);
    ASSERT_EQ(btlmsgs.size(), 1u);
    EXPECT_EQ(btlmsgs[0], "p s103 storm. p s64 a s65 10 s66 p s64 b s65 5 s66 p s64 c s65 5 s66");
    EXPECT_EQ(btlslots[0].hp, -2);
    EXPECT_EQ(btlslots[1].hp, 95);
    EXPECT_EQ(btlslots[2].hp, 95);
    EXPECT_EQ(btltarget, 1) << "the next enemy standing";
    EXPECT_EQ(opponent.name, "b");
    EXPECT_EQ(opponent.hp, 95);
}

// The demo's own fighters, cards and card scripts, fought over many rounds by a player who plays his cards (the
// thrust whenever he holds it, as its script keeps his turn while his sword beats the target's armour). The
// fighters' hit points are raised so that nobody falls before the rounds are over.
class DemoBattle : public BattleRound {
protected:
    void SetUp() override
    {
        BattleRound::SetUp();
        namespace fs = std::filesystem;
        const fs::path sources(MIREFALL_DEMO_SOURCES);
        const TDemoContent content = ReadContent(sources);
        const auto named = [](auto record, const std::string& overridename) {
            if (!overridename.empty()) record.name = overridename;
            return record;
        };
        cardcount = static_cast<int32_t>(content.cards.size());
        for (int32_t id = 0; id < cardcount; ++id) {
            cards[id] = named(content.cards[id].record, content.cards[id].overridename);
            cards[id].enabled = true;
        }
        for (int32_t id = 0; id < static_cast<int32_t>(content.perks.size()); ++id)
            perks[id] = content.perks[id].record;
        monsterkinds = static_cast<int32_t>(content.monsters.size());
        for (int32_t id = 0; id < monsterkinds; ++id) {
            monsters[id] = named(content.monsters[id].record, content.monsters[id].overridename);
            monsters[id].enem_id = id;
        }
        for (const fs::directory_entry& script : fs::directory_iterator(sources / "cards"))
            folder.Write("cards/" + script.path().filename().string(), ReadSourceFile(script.path()));
        for (const int32_t text : {cForcedPlayText, cLostTurnText, cMissText, cNoCardText})
            strarr[text] = "s" + std::to_string(text);
        // No card chosen in the list: these battles play from the hand, and the chosen card's tooltip, told anew at
        // every shuffle, walks every outcome of its damage.
        activecard = -1;
    }
    void TearDown() override
    {
        activecard = keptcard;
        BattleRound::TearDown();
    }

    // A character of the third level whose deck holds the starting cards, the thrust and cards of each kind of
    // timed effect.
    static void Tessa()
    {
        player = character();
        player.name = "Tessa";
        player.lvl = 3;
        player.strength = player.speed = 12;
        player.intelligence = 20;
        player.endurance = 14;
        player.sword = 12;
        player.bow = player.armor = 6;
        player.magic = 10;
        for (const int32_t id : {0, 1, 3, 4, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 40})
            player.spellbook[id] = player.spellen[id] = true;
    }
    // A hand card the player can pay for, the thrust first; -1 none.
    static int32_t Choice()
    {
        std::vector<int32_t> affordable;
        for (int32_t k = 0; k <= 5; ++k) {
            const card& c = cards[player.hand[k]];
            if (c.mc > player.mana || c.hpc >= player.hp) continue;
            if (player.hand[k] == 1) return k;
            affordable.push_back(k);
        }
        if (affordable.empty()) return -1;
        return affordable[static_cast<size_t>(Random(static_cast<int32_t>(affordable.size())))];
    }
    // The player's battle against the monsters of group, all of them joined and their news answered.
    void Begin(const std::vector<int32_t>& group)
    {
        clearbattlelist();
        clearbtlslots();
        for (size_t k = 0; k < group.size(); ++k) battlelist[static_cast<int32_t>(k)] = group[k];
        form->StartBattle(0);
        form->joinpending();
        AnswerRequests();
    }
    // Tessa's battle against the monsters of group, every fighter too strong to fall.
    void Open(const std::vector<int32_t>& group, uint32_t seed)
    {
        SetRandSeed(seed);
        Tessa();
        Begin(group);
        for (character& slot : btlslots)
            if (slot.name != "nil") slot.hpmax = slot.hp = 100000;
        opponent = btlslots[btltarget];
        player.hpmax = player.hp = 100000;
    }
    // The player's move: a card he can pay for (the short log then tells its play), else a skip; true for a card.
    bool Move()
    {
        const int32_t k = Choice();
        if (k < 0)
            form->SkipTurn();
        else
            form->PlayerDrawCard(k);
        playercardflying = false; // the card lands at once
        return k >= 0;
    }

    int32_t monsterkinds = 0; // the demo's monster types, 0 ..

private:
    const int32_t keptcard = activecard; // as the tests before left it
};

// Every round each enemy standing plays a card or the log says why it does not, and the round ends with every
// timed effect a round shorter: one enemy of each kind, the troll with a wisp, two wisps, the troll with the dead
// and a wisp and the warden himself, each over 25 rounds.
TEST_F(DemoBattle, EveryEnemyActsEachRoundAndEveryEffectRunsOut)
{
    const std::vector<std::vector<int32_t>> groups = {{0}, {1}, {3}, {4}, {5}, {4, 3}, {3, 3}, {4, 1, 3}, {2}};
    constexpr int cRounds = 25;
    int32_t ticked = 0, ended = 0; // effect rounds counted down, effects run out
    for (size_t g = 0; g < groups.size(); ++g)
        for (const uint32_t seed : {11u, 12u}) {
            SCOPED_TRACE("group " + std::to_string(g) + ", seed " + std::to_string(seed));
            Open(groups[g], seed);
            std::vector<character*> fighters = {&player};
            for (character& slot : btlslots) fighters.push_back(&slot);
            TBoundedTable<bool, 0, 10> acted{};
            // Each fighter's effects as a frame finds them, kept in one vector for every frame.
            std::vector<TBoundedArray<int32_t, 0, 99>> before(fighters.size());
            int rounds = 0, frames = 0, plays = 0;
            while (rounds < cRounds && btlmode) {
                ASSERT_LT(++frames, 100 * cRounds) << "round " << rounds << " did not end; the player played " << plays
                                                   << " cards in it";
                if (PlayersTurn() && Move()) {
                    ++plays;
                    ASSERT_FALSE(btlmsgs.empty()) << "the play was told";
                    // After what came with it (Regeneration's hit points).
                    EXPECT_TRUE(std::any_of(btlmsgs.begin(), btlmsgs.end(), [](const std::string& m) {
                        return m.starts_with("Tessa " + strarr[103] + " ") ||
                               m.starts_with("Tessa " + strarr[cLostTurnText] + " (");
                    })) << ::testing::PrintToString(btlmsgs);
                }
                const int32_t actor = btlturn;
                const bool standing = actor >= 1 && actor <= 11 && btlslots[actor - 1].name != "nil" &&
                                      btlslots[actor - 1].hp >= 1;
                const std::string name = standing ? btlslots[actor - 1].name : std::string();
                const size_t told = btlmsgs.size();
                for (size_t f = 0; f < fighters.size(); ++f) before[f] = fighters[f]->e;
                Frame();
                if (standing) {
                    acted[actor - 1] = true;
                    bool said = false;
                    for (size_t m = told; m < btlmsgs.size(); ++m)
                        for (const int32_t why : {103, cLostTurnText, cNoCardText})
                            said = said || btlmsgs[m].starts_with(name + " " + strarr[why]);
                    EXPECT_TRUE(said) << name << " neither played nor said why, round " << rounds;
                }
                if (btlturn >= actor) continue;
                // The round ended: each effect one round shorter, and every enemy standing had its turn.
                for (size_t f = 0; f < fighters.size(); ++f)
                    for (int32_t k = 0; k <= 23; ++k) {
                        const int32_t was = before[f][k];
                        EXPECT_EQ(fighters[f]->e[k], was > 0 ? was - 1 : was)
                            << fighters[f]->name << ", effect type " << k + 1 << ", round " << rounds;
                        ticked += was > 0;
                        ended += was == 1;
                    }
                for (int32_t s = 0; s <= 10; ++s)
                    EXPECT_TRUE(acted[s] || btlslots[s].name == "nil" || btlslots[s].hp < 1)
                        << btlslots[s].name << " had no turn in round " << rounds;
                acted.Fill(false);
                ++rounds;
                plays = 0;
            }
            EXPECT_EQ(rounds, cRounds) << "the battle ended early";
            btlmode = false;
        }
    EXPECT_GT(ticked, 500) << "effects were put on the fighters";
    EXPECT_GT(ended, 100) << "and ran out";
}

// Two marsh wisps, the demo's fight most full of blinding and trances, leave the player most of his plays: over
// many rounds at most a quarter of them are lost to a trance or miss.
TEST_F(DemoBattle, TwoMarshWispsLeaveThePlayerMostOfHisPlays)
{
    int plays = 0, lost = 0, missed = 0;
    for (const uint32_t seed : {21u, 22u, 23u, 24u}) {
        Open({3, 3}, seed);
        for (int frame = 0; frame < 400 && btlmode; ++frame) {
            if (PlayersTurn() && Move()) {
                ++plays;
                lost += btlmsgs[0].starts_with("Tessa " + strarr[cLostTurnText]);
                missed += btlmsgs[0].find(" " + strarr[cMissText] + " (") != std::string::npos;
            }
            Frame();
        }
        btlmode = false;
    }
    EXPECT_GT(plays, 100);
    EXPECT_LE(4 * (lost + missed), plays) << lost << " lost and " << missed << " missed of " << plays << " plays";
}

// A critical hit of the player's area card doubles its strike before the split, as every critical hit doubles the
// strike it rolls: the target takes a fifth of the doubled strike and every other enemy half of that. Each area
// card of the player's by Tessa with the perk of critical hits, against each of the demo's monsters as the target:
// its tooltip's critical range is the split of the critical range the same card gives against the target alone.
// The plays of Whirlwind in a battle: what the target and another enemy take of a critical hit follows from the
// "Critical hit (N)" the log tells, and every play lies within the range its tooltip gives to a plain or a
// critical hit, the plain plays meeting both ends of what every other enemy takes. The card's face, a fighter's
// without skill, marks that figure as raised by the bonus the tooltip and the plays count in.
TEST_F(DemoBattle, AnAreaCardsCriticalHitDoublesTheStrikeBeforeTheSplit)
{
    strarr[cCriticalText] = "s503";
    const auto critical = [] {
        perks[player.perks.High()].addcoded = 1; // the perk of critical hits
        player.perks[player.perks.High()] = true;
    };
    // What the target and every other enemy take of an area play of strike dmg.
    const auto split = [](int32_t dmg) {
        const auto target = static_cast<int32_t>(std::nearbyint(dmg / 5.0));
        return TAreaHit{target, static_cast<int32_t>(std::nearbyint(target / 2.0))};
    };
    Tessa();
    critical();
    std::vector<int32_t> area;
    for (int32_t id = 0; id < cardcount; ++id)
        if (cards[id].AOE && !cards[id].monly && cards[id].dmgph > 0) area.push_back(id);
    ASSERT_FALSE(area.empty()) << "the demo has an area card of the player's";
    ASSERT_GT(monsterkinds, 1);
    bool doubledAfter = false; // a play where doubling the split would give another range
    for (const int32_t id : area)
        for (int32_t m = 0; m < monsterkinds; ++m) {
            SCOPED_TRACE(cards[id].name + " against " + monsters[m].name);
            const TPlayOutlook told = TForm1::PlayOutlook(cards[id], 0, player, monsters[m]);
            card alone = cards[id];
            alone.AOE = false;
            const TPlayOutlook single = TForm1::PlayOutlook(alone, 0, player, monsters[m]);
            ASSERT_GT(told.crit.in, 0);
            for (const auto& [shownEnd, strike] : {std::pair(told.critleast, single.critleast.target),
                                                   std::pair(told.critmost, single.critmost.target)}) {
                EXPECT_EQ(shownEnd.target, split(strike).target) << "of a critical strike of " << strike;
                EXPECT_EQ(shownEnd.others, split(strike).others) << "of a critical strike of " << strike;
            }
            doubledAfter = doubledAfter || told.critmost.target != 2 * told.most.target;
        }
    EXPECT_TRUE(doubledAfter) << "some area play's critical range is not its plain range doubled";

    const auto whirlwind =
        std::find_if(area.begin(), area.end(), [](int32_t id) { return cards[id].name == "Whirlwind"; });
    ASSERT_NE(whirlwind, area.end());
    Open({1, 3, 4}, 41);
    critical();
    std::unique_ptr<TForm9, TFreeDeleter> log{new TForm9(nullptr)};
    TScopedValue<TForm9*> shown{Form9, log.get()};
    TScopedValue<bool> logged{showbtllog, true};
    // The strike of the play's critical hit as the battle log tells it, -1 none.
    const auto criticalStrike = [&log] {
        const std::string told = strarr[178] + " (";
        for (int32_t k = 0; k < log->Memo1->Lines()->Count(); ++k)
            if (const std::string line = log->Memo1->Lines()->Strings(k); line.starts_with(told))
                return std::stoi(line.substr(told.size()));
        return -1;
    };
    int32_t criticals = 0;
    bool raised = false; // a plain play dealt every other enemy more than the face's figure
    for (int32_t slot = 0; slot < 3; ++slot) {
        btltarget = slot;
        opponent = btlslots[slot];
        const int32_t other = (slot + 1) % 3;
        player.hand.Fill(*whirlwind);
        player.e.Fill(0);
        const TPlayOutlook told = TForm1::PlayOutlook(cards[*whirlwind], 0, player, opponent);
        SCOPED_TRACE("Whirlwind against " + opponent.name);
        // The tooltip gives the critical range the play gives.
        const std::string tip = form->HandCardTip(*whirlwind);
        EXPECT_NE(tip.find("s503 (10%): " + std::to_string(told.critleast.target) + " - " +
                           std::to_string(told.critmost.target)),
                  std::string::npos)
            << tip;
        std::set<int32_t> plainOthers;
        for (int32_t play = 0; play < 300; ++play) {
            player.hand.Fill(*whirlwind);
            player.e.Fill(0);
            log->Memo1->Clear();
            const int32_t before = btlslots[slot].hp, otherBefore = btlslots[other].hp;
            form->UseCard(0, 0, player, opponent);
            const int32_t strike = criticalStrike();
            const bool crit = strike >= 0;
            criticals += crit;
            const TAreaHit dealt{before - btlslots[slot].hp, otherBefore - btlslots[other].hp};
            if (crit) {
                EXPECT_EQ(dealt.target, split(strike).target) << btlmsgs.back();
                EXPECT_EQ(dealt.others, split(strike).others) << btlmsgs.back();
            }
            const TAreaHit& least = crit ? told.critleast : told.least;
            const TAreaHit& most = crit ? told.critmost : told.most;
            EXPECT_GE(dealt.target, least.target) << btlmsgs.back();
            EXPECT_LE(dealt.target, most.target) << btlmsgs.back();
            EXPECT_GE(dealt.others, least.others) << btlmsgs.back();
            EXPECT_LE(dealt.others, most.others) << btlmsgs.back();
            if (!crit) plainOthers.insert(dealt.others);
        }
        ASSERT_FALSE(plainOthers.empty());
        EXPECT_EQ(*plainOthers.begin(), told.least.others);
        EXPECT_EQ(*plainOthers.rbegin(), told.most.others);
        raised = raised || *plainOthers.rbegin() > FaceOutlook(cards[*whirlwind]).most.others;
    }
    EXPECT_GT(criticals, 0);
    btlmode = false;
    ASSERT_TRUE(raised) << "Tessa's skill raises what every other enemy takes";
    strarr[420] = "s420";
    strarr[440] = "s440";
    const TCardStyle style{nullptr, nullptr, &strarr, "en"};
    const std::vector<TCardLine> face = CardFaceLines(cards[*whirlwind], style);
    const auto others = std::find_if(face.begin(), face.end(),
                                     [](const TCardLine& line) { return line.Text.ends_with(" s420"); });
    ASSERT_NE(others, face.end());
    EXPECT_NE(others->Text.find(" s440 s420"), std::string::npos) << others->Text;
}

// A Lunging thrust keeps the turn when its user's sword value is above the target's armour, once a round. In a
// battle against three enemies whose armour lies below, at and above Tessa's sword value (12 raised by 12 % of
// her strength: 13), a target chosen at random before each play, every play of the thrust keeps the turn as often
// as its tooltip's chance said just before it: each chance shown (that of a first play and that of a second play
// in the round) within 3 points of the share of its plays after which the log said she keeps the turn.
TEST_F(DemoBattle, ALungingThrustKeepsTheTurnAsOftenAsItsTooltipSays)
{
    strarr[cKeptTurnText] = "s496";
    strarr[cKeepsTurnText] = "s682";
    strarr[cKeepsTurnUnforeseenText] = "s683";
    Open({1, 3, 4}, 31);
    const int32_t armours[] = {10, 13, 16};
    for (int32_t k = 0; k < 3; ++k) btlslots[k].armor = armours[k];
    opponent = btlslots[btltarget];
    // The chance the hand's thrust shows now, -1 where the tooltip shows none.
    const auto shown = [this] {
        const std::string tip = form->HandCardTip(1);
        EXPECT_EQ(tip.find("s683"), std::string::npos) << "the thrust's script is foreseen\n" << tip;
        const size_t at = tip.find("s682 (");
        return at == std::string::npos ? 0.0 : std::stod(tip.substr(at + 6));
    };
    struct TCount {
        int32_t plays = 0, kept = 0;
    };
    std::map<double, TCount> byChance;
    for (int frame = 0; frame < 14000; ++frame) {
        ASSERT_TRUE(btlmode);
        if (PlayersTurn()) {
            for (int32_t step = Random(3); step > 0; --step) form->SwitchOppon(1);
            player.hp = player.hpmax = 100000; // the thrust costs hit points
            player.hand.Fill(1);
            const double chance = shown();
            form->PlayerDrawCard(0);
            playercardflying = false;
            TCount& count = byChance[chance];
            ++count.plays;
            count.kept += std::count(btlmsgs.begin(), btlmsgs.end(), "Tessa s496");
        }
        Frame();
    }
    btlmode = false;
    ASSERT_TRUE(byChance.contains(0) && byChance.contains(100)) << "the thrust shows both a kept and a passed turn";
    for (const auto& [chance, count] : byChance) {
        EXPECT_GE(count.plays, 200) << "shown " << chance << "%";
        EXPECT_NEAR(100.0 * count.kept / count.plays, chance, 3)
            << count.kept << " of " << count.plays << " plays kept the turn, the tooltip showed " << chance << "%";
    }
}

// A Lunging thrust keeps the turn while its user's sword value is above the target's armour, once a round: against a
// marsh wisp, whose armour is none, the first play of a round keeps it and the next one passes it. Tessa, whose
// deck holds the thrust alone, plays it 30 times from her hand as the battle goes on: before each play her hand
// button's tooltip says "Keeps the turn (100%)" exactly where the log then says she keeps the turn, and nothing of
// it before the other plays (those right after a kept turn among them).
TEST_F(DemoBattle, ALungingThrustsTooltipTellsWhetherEachPlayOfARoundKeepsTheTurn)
{
    strarr[cKeptTurnText] = "s496";
    strarr[cKeepsTurnText] = "s682";
    strarr[cKeepsTurnUnforeseenText] = "s683";
    TScopedValue<bool> told{tooltips, true};
    Open({3}, 4244);
    ASSERT_EQ(opponent.name, "Marsh wisp");
    ASSERT_EQ(opponent.armor, 0);
    player.spellbook.Fill(false);
    player.spellen.Fill(false);
    player.spellbook[1] = player.spellen[1] = true;
    form->ShuffleHand(player, true);
    int32_t plays = 0, kept = 0, afterKept = 0;
    bool lastKept = false;
    for (int frame = 0; frame < 2000 && plays < 30; ++frame) {
        ASSERT_TRUE(btlmode);
        if (PlayersTurn()) {
            ASSERT_EQ(player.hand[0], 1);
            const std::string tip = gbuttons[10].tooltip;
            EXPECT_EQ(tip.find("s683"), std::string::npos) << "the thrust's script is foreseen\n" << tip;
            const bool shown = tip.find("s682 (100%)") != std::string::npos;
            form->PlayerDrawCard(0);
            playercardflying = false;
            const bool keeps = std::count(btlmsgs.begin(), btlmsgs.end(), "Tessa s496") > 0;
            EXPECT_EQ(shown, keeps) << "play " << plays << (lastKept ? ", right after a kept turn" : "") << "\n"
                                    << tip;
            afterKept += lastKept;
            kept += keeps;
            lastKept = keeps;
            ++plays;
        }
        Frame();
    }
    btlmode = false;
    EXPECT_EQ(plays, 30);
    EXPECT_GE(kept, 10) << "first plays of a round keep the turn";
    EXPECT_GE(afterKept, 10) << "plays right after a kept turn";
}

// Every play the effects take from the player, the cinder imp's confusion (a card played at random as his turn
// starts) and the marsh wisps' trance (a lost turn) and blindness (a miss), shows why at that moment: the effect
// stands in his column with the rounds it has left, and the line that tells the play names the effect and the
// enemy that cast it.
// The rounds of an effect a text tells, 0 none: "(N rounds)", ", N rounds", ": N rounds" or "for N rounds" ("round"
// for one). Other rounds ("cures 3 rounds of ...") are what the effect's strength does.
int32_t RoundsTold(const std::string& text)
{
    for (const std::string& unit : {" " + strarr[cRoundText], " " + strarr[71]})
        for (size_t at = text.find(unit); at != std::string::npos; at = text.find(unit, at + 1)) {
            size_t start = at;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(text[start - 1]))) --start;
            if (start == at) continue;
            const std::string before = text.substr(0, start);
            if (before.ends_with("(") || before.ends_with(", ") || before.ends_with(": ") ||
                before.ends_with(" " + strarr[70] + " "))
                return std::stoi(text.substr(start, at - start));
        }
    return 0;
}

// Every card of the game's table that carries a timed effect, cast as a battle casts it (a monster's own card by
// the enemy, every other by the player) by fighters without skill or attributes, so that the card's face tells
// the play as well: the effect acts on as many of its bearer's turns as the face, the tooltip and the cast's log
// line say, and on none after. A turn it acts on is one that starts with the effect held, or in which the bearer
// plays a card the curse turned his hand into.
TEST_F(DemoBattle, EveryEffectActsOnItsBearersTurnsForTheRoundsItsCastTells)
{
    const std::string strings = std::string(MIREFALL_DEMO_SOURCES) + "/text/en/strings.src";
    folder.Write("text/en/strings.txt", CompileStrings(ReadSourceFile(strings), strings));
    fillstrarr("en", strarr);
    seteffectpolarity();
    // A card that does nothing, for every play but the cast.
    const int32_t kinds = cardcount, idle = cardcount;
    cards[idle] = card();
    cards[idle].name = "Idle";
    cards[idle].enabled = cards[idle].active = true;
    cards[idle].consumes = -1;
    cardcount = idle + 1;
    constexpr int32_t cCursed = 49;
    const auto holdOnly = [](character& fighter, int32_t id) {
        fighter.spellbook.Fill(false);
        fighter.spellen.Fill(false);
        fighter.spellbook[id] = fighter.spellen[id] = true;
    };
    const auto strip = [](character& fighter) {
        const character& bare = BareFighter();
        for (int32_t character::*value : {&character::strength, &character::intelligence, &character::speed,
                                          &character::endurance, &character::sword, &character::bow,
                                          &character::magic, &character::armor, &character::element, &character::spec})
            fighter.*value = bare.*value;
        fighter.perks = bare.perks;
        fighter.e = bare.e;
        fighter.estr = bare.estr;
    };
    int32_t walked = 0;
    for (int32_t id = 0; id < kinds; ++id) {
        const card& c = cards[id];
        if (!c.enabled || c.addeffect < 1 || c.addeffect > 24) continue;
        ++walked;
        SCOPED_TRACE("card " + std::to_string(id) + " " + c.name);
        const int32_t k = c.addeffect - 1;
        const bool byEnemy = c.monly;
        const int32_t actor = (byEnemy ? c.effdir == 1 : c.effdir == 0) ? 0 : 1; // the bearer: 0 the player
        Open({0}, 500u + static_cast<uint32_t>(id));
        ASSERT_EQ(btltarget, 0);
        for (character* fighter : {&player, &btlslots[0]}) strip(*fighter);
        player.mana = player.manamax = 1000;
        for (loot& item : items) item.count = 100;
        holdOnly(byEnemy ? btlslots[0] : player, id);
        holdOnly(byEnemy ? player : btlslots[0], idle);
        (byEnemy ? btlslots[0] : player).hand.Fill(id);
        (byEnemy ? player : btlslots[0]).hand.Fill(idle);
        opponent = btlslots[0];
        character& enemy = btlslots[0];
        const std::string tip = byEnemy ? form->EnemyCardTip(id, enemy) : form->HandCardTip(id);
        int32_t face = 0;
        for (const TCardLine& line : CardFaceLines(c, TCardStyle{nullptr, nullptr, &strarr, "en"}))
            if (line.BesideIcon) face = RoundsTold(line.Text);
        std::string effectLine;
        for (size_t at = 0; at < tip.size();) {
            const size_t end = std::min(tip.find("\r\n", at), tip.size());
            if (tip.compare(at, strarr[211].size() + 2, strarr[211] + ": ") == 0) effectLine = tip.substr(at, end - at);
            at = end + 2;
        }
        ASSERT_FALSE(effectLine.empty()) << tip;

        // A frame of the battle: the player plays his first card on his turn.
        const auto playOn = [&] {
            if (PlayersTurn())
                form->PlayerDrawCard(0);
            else
                Frame();
            playercardflying = false;
            AnswerRequests(); // a card that uses up an item says so
        };

        // The cast, and its line.
        lastplayercard = lastmonstercard = -1;
        std::string cast;
        for (int frame = 0; frame < 20 && cast.empty(); ++frame) {
            playOn();
            if ((byEnemy ? lastmonstercard : lastplayercard) != id) continue;
            const std::string& user = byEnemy ? enemy.name : player.name;
            for (const std::string& line : btlmsgs)
                if (line.starts_with(user + " " + strarr[103] + " " + c.name + ".")) cast = line;
            ASSERT_FALSE(cast.empty()) << ::testing::PrintToString(btlmsgs);
        }
        ASSERT_FALSE(cast.empty()) << "the card was cast";
        holdOnly(byEnemy ? enemy : player, idle);

        // The bearer's turns from the cast on, until the effect has gone and two turns passed without it.
        const auto bearer = [actor]() -> const character& { return actor == 0 ? player : btlslots[0]; };
        int32_t acted = 0, since = 0;
        bool inTurn = false, acts = false;
        for (int frame = 0; frame < 400 && since < 2; ++frame) {
            if (!inTurn && btlphase == 1 && btlturn == actor && !turnstarted[actor]) {
                inTurn = true;
                acts = bearer().e[k] > 0;
                lastplayercard = lastmonstercard = -1;
            }
            playOn();
            if (!inTurn) continue;
            acts = acts || (actor == 0 ? lastplayercard : lastmonstercard) == cCursed;
            if (btlturn == actor) continue;
            inTurn = false;
            acted += acts;
            since = acts || bearer().e[k] > 0 ? 0 : since + 1;
        }
        ASSERT_EQ(since, 2) << "the effect ran out";
        const int32_t logged = RoundsTold(cast);
        EXPECT_EQ(acted, logged) << cast;
        EXPECT_EQ(acted, RoundsTold(effectLine)) << effectLine;
        EXPECT_EQ(acted, face) << "the face";
        btlmode = false;
    }
    EXPECT_GT(walked, 0) << "cards with an effect";
}

TEST_F(DemoBattle, APlayTakenFromThePlayerShowsTheEffectAndWhoCastIt)
{
    struct TKind {
        int32_t text, type;
        const char* caster;
    };
    const TKind kinds[] = {{cForcedPlayText, 9, "Cinder imp"}, {cLostTurnText, 23, "Marsh wisp"}, {cMissText, 24, "Marsh wisp"}};
    // The lines of the short log that tell a play of this kind.
    const auto told = [](const TKind& kind) {
        return std::count_if(btlmsgs.begin(), btlmsgs.end(), [&](const std::string& m) {
            return m.find("Tessa " + strarr[kind.text] + " (") != std::string::npos;
        });
    };
    std::map<int32_t, int> seen;
    for (const auto& [group, seed] : {std::pair{std::vector<int32_t>{5}, 31u}, {{5}, 32u}, {{3, 3}, 33u}, {{3, 3}, 34u}}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Open(group, seed);
        for (int step = 0; step < 400 && btlmode; ++step) {
            std::vector<std::ptrdiff_t> before;
            for (const TKind& kind : kinds) before.push_back(btlmsgs.empty() ? 0 : told(kind));
            const bool moved = PlayersTurn() && Move();
            if (!moved) Frame();
            form->fillefflist(); // as every battle frame does
            for (size_t k = 0; k < std::size(kinds); ++k) {
                const TKind& kind = kinds[k];
                // The player's own play starts the log afresh; a card played at random adds to it.
                if (told(kind) <= (moved ? 0 : before[k])) continue;
                ++seen[kind.type];
                const std::string cause = "(" + strarr[kind.type == 9 ? 170 : kind.type == 23 ? 343 : 386] + ", " +
                                          kind.caster + ")";
                EXPECT_TRUE(std::any_of(btlmsgs.begin(), btlmsgs.end(), [&](const std::string& m) {
                    return m.find("Tessa " + strarr[kind.text] + " " + cause) != std::string::npos;
                })) << "the line names the effect and its caster: " << ::testing::PrintToString(btlmsgs);
                // The column counts the turns the effect still acts on: one that took its last goes with it.
                const auto& column = effectlists[0];
                const auto shown = std::find_if(column.begin(), column.end(),
                                                [&](const effectentry& e) { return e.type == kind.type; });
                const int32_t left = EffectTurnsLeft(player, kind.type - 1);
                ASSERT_EQ(shown != column.end(), left > 0) << "effect type " << kind.type << " in the player's column";
                if (left > 0) {
                    EXPECT_EQ(shown->rounds, left);
                }
            }
        }
        btlmode = false;
    }
    for (const TKind& kind : kinds) EXPECT_GT(seen[kind.type], 3) << "plays taken by effect type " << kind.type;
}

// A play an effect takes from a fighter (a lost turn, a card played at random, a miss) names an effect the fighter
// holds, as its icon's tooltip names it: for every timed effect the demo's cards cast, put on the player and on an
// enemy by the card itself, so that a card storing its effect under another type is caught as well.
TEST_F(DemoBattle, APlayTakenByAnEffectNamesTheEffectTheFighterShows)
{
    std::map<int32_t, int32_t> casting; // effect type -> a demo card that casts it
    for (int32_t id = 0; id < cardcount; ++id)
        if (cards[id].addeffect >= 1 && cards[id].addeffect <= 24 && cards[id].efflgth > 0)
            casting.emplace(cards[id].addeffect, id);
    ASSERT_GE(casting.size(), 20u);
    const int32_t kinds[] = {cLostTurnText, cForcedPlayText, cMissText};
    std::map<std::pair<int32_t, int32_t>, int> told; // (bearer's side, effect type) -> lines naming its effect
    for (const int32_t side : {0, 1})
        for (const auto& [type, id] : casting) {
            SCOPED_TRACE(std::string(side == 0 ? "the player" : "the enemy") + " holds effect type " +
                         std::to_string(type) + " from " + cards[id].name);
            Open({3}, 40u + static_cast<uint32_t>(type));
            for (int play = 0; play < 40; ++play) {
                character& bearer = side == 0 ? player : opponent;
                character& other = side == 0 ? opponent : player;
                player.e.Fill(0);
                opponent.e.Fill(0);
                player.mana = player.manamax = 1000;
                // The card lands as it casts: on its target, played by the other fighter, or on its own user.
                const bool onTarget = cards[id].effdir == 1;
                character& user = onTarget ? other : bearer;
                user.hand.Fill(id);
                form->UseCard(0, &user == &player ? 0 : 1, user, onTarget ? bearer : other);
                keepturn = false;
                if (bearer.e[type - 1] <= 0) continue; // spent as it was cast (a dispel)
                // The bearer plays a slash.
                clearbtlmsgs();
                bearer.hand.Fill(0);
                if (side == 0) {
                    btlslots[btltarget] = opponent;
                    btlturn = 0;
                    turnstarted.Fill(false);
                    forcedplaydone = false;
                    form->PlayerBTurn();
                    // A play under Confusion is named as the turn starts and made a moment later.
                    if (ForcedPlaySlot() >= 0)
                        form->ForcedPlay(2.0);
                    else if (btlturn == 0)
                        form->PlayerDrawCard(0);
                } else {
                    form->UseCard(0, 1, opponent, player);
                }
                form->fillefflist(); // as every battle frame does
                std::vector<std::string> shown;
                for (const effectentry& entry : effectlists[side])
                    if (entry.rounds >= 1) shown.push_back(TForm1::GetETypeName(entry.type, strarr));
                for (const std::string& line : btlmsgs)
                    for (const int32_t kind : kinds) {
                        const std::string head = bearer.name + " " + strarr[kind] + " (";
                        const size_t at = line.find(head);
                        if (at == std::string::npos) continue;
                        const size_t from = at + head.size();
                        const std::string name = line.substr(from, line.find_first_of(",)", from) - from);
                        EXPECT_TRUE(std::find(shown.begin(), shown.end(), name) != shown.end())
                            << "\"" << line << "\" names an effect the fighter's column does not show: "
                            << ::testing::PrintToString(shown);
                        told[{side, type}] += name == TForm1::GetETypeName(type, strarr);
                    }
            }
            btlmode = false;
        }
    // Every effect that takes plays was seen to take them: a stun, a confusion (the player's), a trance, a blindness.
    for (const auto& [side, type] : {std::pair{0, 1}, {0, 9}, {0, 23}, {0, 24}, {1, 1}, {1, 23}, {1, 24}})
        EXPECT_GT((told[{side, type}]), 0) << "side " << side << ", effect type " << type;
}

// The demo as a player meets it who walks each level once, in the order the adventure takes them (the cellar,
// the crypt, the level generated in place of the missing map, the grotto, the sunken hall): a new character of
// the demo's settings and starting cards, the fights the levels' own files hold in their order (each roaming
// monster with what its script calls in, each battle event with what its cell's script adds, and the random
// encounters of a walk over every open cell, drawn as the game draws them), fought through the battle's buttons
// so that every effect the enemies cast acts on him as on a player; the awards the game gives (experience,
// levels, loot), the finds on the way (the chests' cards he takes, the barrel's moss, the perk point of the
// crypt's stair), his attribute points spent as they come, a perk learnt once he has a point and a healing
// draught brewed once he holds its parts. The policy: Mend when below two fifths of his hit points, else the
// hand card of the largest expected damage over the enemies standing, as its outlook tells it.
class DemoWalk : public DemoBattle {
protected:
    void SetUp() override
    {
        DemoBattle::SetUp();
        SetDemoSettings();
        // Tooltips off, as a player may have them: the hand's, told anew at every shuffle and change of target, walk
        // every outcome of each card's damage, and the walk reads none.
        tooltips = false;
        const TDemoContent content = ReadContent(MIREFALL_DEMO_SOURCES);
        monstercount = static_cast<int32_t>(content.monsters.size()) + 1; // the first missing file's index, plus 1
        for (int32_t id = 0; id < static_cast<int32_t>(content.perks.size()); ++id) perks[id].enabled = true;
        itemcount = static_cast<int32_t>(content.items.size());
        for (int32_t id = 0; id < itemcount; ++id) {
            items[id] = content.items[id].record;
            items[id].overridename = content.items[id].overridename.empty() ? items[id].name
                                                                           : content.items[id].overridename;
        }
        std::string lootlist;
        for (const int32_t id : content.lootlist) lootlist += std::to_string(id) + "\r\n";
        folder.Write("items/lootlist.txt", lootlist);
    }
    void TearDown() override
    {
        tooltips = kepttips;
        DemoBattle::TearDown();
    }

    // A level of the way as its source gives it, or the generated level (no file) taking the one before's monsters.
    struct TWayLevel {
        std::string name;
        TLevelData level;
        bool generated = false;
    };
    // Each level is made in place in a deque: a level grid costs much to copy.
    static std::deque<TWayLevel> Way()
    {
        namespace fs = std::filesystem;
        const fs::path levels = fs::path(MIREFALL_DEMO_SOURCES) / "levels";
        std::deque<TWayLevel> way;
        for (int32_t n = -1;; ++n) {
            const std::string name = n < 0 ? "startmap" : "map_" + std::to_string(n);
            const bool generated = !fs::exists(levels / (name + ".txt"));
            if (generated && !fs::exists(levels / ("map_" + std::to_string(n + 1) + ".txt"))) break;
            const TWayLevel* before = way.empty() ? nullptr : &way.back();
            TWayLevel& stop = way.emplace_back();
            stop.name = name;
            stop.generated = generated;
            if (generated) {
                stop.level.mapmonsters = before->level.mapmonsters;
                // A generated level is about as large as the crypt.
                stop.level.levelgrid = before->level.levelgrid;
            } else {
                TDemoMapInfo info;
                CompileMap(ReadSourceFile(levels / (name + ".txt")), name, stop.level, info);
            }
        }
        return way;
    }
    // The monsters a script adds to the battle ("AddToBattleList n"), whatever its conditions.
    static std::vector<int32_t> Called(const std::filesystem::path& script)
    {
        std::vector<int32_t> ids;
        if (!std::filesystem::exists(script)) return ids;
        const std::string text = ReadSourceFile(script);
        for (std::size_t at = text.find("AddToBattleList "); at != std::string::npos;
             at = text.find("AddToBattleList ", at + 1))
            ids.push_back(std::atoi(text.c_str() + at + 16));
        return ids;
    }
    // The fights of a level of the way: its roaming monsters, then its battle events, each with what its script
    // calls in; the random encounters come between them, one in every 20 of the level's open cells (a walk over
    // them meets one about every 20 steps).
    static std::vector<std::vector<int32_t>> Fights(const TWayLevel& stop)
    {
        namespace fs = std::filesystem;
        const fs::path sources(MIREFALL_DEMO_SOURCES);
        std::vector<std::vector<int32_t>> fixed;
        int32_t open = 0;
        for (const wanderer& w : stop.level.wanderers) {
            if (!w.enabled && w.script.empty()) continue;
            std::vector<int32_t> group{w.mtype};
            if (!w.script.empty())
                for (const int32_t id : Called(sources / "scripts" / (w.script + ".txt"))) group.push_back(id);
            fixed.push_back(group);
        }
        for (int32_t x = 0; x <= 100; ++x)
            for (int32_t y = 0; y <= 100; ++y) {
                const lcell& cell = stop.level.levelgrid[x][y];
                open += cell.passable && !cell.wall;
                if (stop.generated || !cell.trap || cell.traptype != 1) continue;
                std::vector<int32_t> group{cell.doorno};
                const fs::path script = sources / "levels" / stop.name / Format("script_%d_%d.txt", {x, y});
                for (const int32_t id : Called(script)) group.push_back(id);
                fixed.push_back(group);
            }
        bool any = false;
        for (const bool allowed : stop.level.mapmonsters) any = any || allowed;
        const int32_t encounters = any ? open / 20 : 0;
        std::vector<std::vector<int32_t>> fights;
        for (int32_t k = 0; k < encounters; ++k) fights.push_back({-1});
        // The boss is met last, at the way out.
        std::stable_partition(fixed.begin(), fixed.end(), [](const std::vector<int32_t>& group) {
            return !monsters[group[0]].boss;
        });
        fights.insert(fights.end(), fixed.begin(), fixed.end());
        return fights;
    }

    // The hand card to play: a heal when low, else the affordable one of the largest expected damage over all the
    // enemies standing (as the card's outlook tells it); -1 none.
    int32_t Policy() const
    {
        int32_t others = -1; // the enemies standing beside the target
        for (const character& slot : btlslots) others += slot.name != "nil" && slot.hp >= 1;
        int32_t best = -1;
        double bestdamage = -1;
        for (int32_t k = 0; k <= 5; ++k) {
            const card& c = cards[player.hand[k]];
            if (c.mc > player.mana || c.hpc >= player.hp) continue;
            const TPlayOutlook outlook = TForm1::PlayOutlook(cards[player.hand[k]], 0, player, opponent);
            if (outlook.heal > 0 && 5 * player.hp < 2 * player.hpmax) return k;
            const double damage = outlook.expected.target + std::max(others, 0) * outlook.expected.others;
            if (damage > bestdamage) best = k, bestdamage = damage;
        }
        return best;
    }
    // One battle against group, fought to its end through the battle's buttons; true when the player won. Its
    // share of his hit points left is kept in hpleft.
    bool Fight(const std::vector<int32_t>& group, double& hpleft)
    {
        Begin(group);
        if (!btlmode) return true; // no monster of the level fits the player
        const int32_t hpmax = player.hpmax;
        const auto standing = [] {
            return std::any_of(btlslots.begin(), btlslots.end(),
                               [](const character& slot) { return slot.name != "nil" && slot.hp >= 1; });
        };
        for (int frame = 0; frame < 3000 && btlmode && player.hp >= 1; ++frame) {
            // Once the last enemy has fallen the player waits for the battle's end, as the screen shows it.
            if (PlayersTurn() && standing()) {
                const int32_t k = Policy();
                form->ClickGButton(k < 0 ? 16 : 10 + k);
            }
            Frame();
            AnswerRequests();
        }
        hpleft = static_cast<double>(player.hp) / hpmax;
        const bool won = player.hp >= 1 && !btlmode;
        btlmode = false;
        return won;
    }
    // Between fights, as a simple player does: every level gained, its points spent (endurance and strength in
    // turn), the first perk he may learn, and the draught brewed from its parts.
    void Grow()
    {
        for (int n = 0; n < 10 && player.xpreq < player.xp; ++n) {
            form->LevelUp();
            AnswerRequests();
        }
        while (player.bonuspoints > 0) form->ClickGButton(player.bonuspoints % 2 == 0 ? 4 : 1);
        form->genperklist();
        for (perkcursor = 0; perkpoints > 0 && perkcursor <= 100; ++perkcursor) {
            const int32_t p = perklist[perkcursor];
            if (p < 0 || p > 100 || !perks[p].enabled || player.perks[p] || !form->checkperkrq(p)) continue;
            form->ClickGButton(18);
            AnswerRequests();
            perklearnt = true;
            break;
        }
        const loot& draught = items[cDraught];
        if (items[draught.crf1].count > 0 && items[draught.crf2].count > 0) {
            form->TryToCraft(draught.crf1, draught.crf2);
            AnswerRequests();
            crafted = items[cDraught].count > 0;
        }
    }
    // The finds of a level of the way that are not fights.
    void Find(const TWayLevel& stop)
    {
        namespace fs = std::filesystem;
        const fs::path sources(MIREFALL_DEMO_SOURCES);
        for (int32_t x = 0; x <= 100; ++x)
            for (int32_t y = 0; y <= 100; ++y) {
                const lcell& cell = stop.level.levelgrid[x][y];
                // The barrel's item, the lectern's card.
                if (cell.trap && cell.traptype == 16 && cell.doorno >= 0) form->AddItem(cell.doorno, 1);
                if (cell.trap && cell.traptype == 15) form->AddNewCard(true, cell.doorno, true, true, false, player);
            }
        // The stair's perk point, from the script of its cell: the level's folder is listed once, as asking for a
        // script on each of its cells costs seconds.
        const fs::path cellscripts = sources / "levels" / stop.name;
        if (fs::is_directory(cellscripts))
            for (const fs::directory_entry& script : fs::directory_iterator(cellscripts)) {
                const std::string name = script.path().filename().string();
                int32_t x = -1, y = -1;
                std::sscanf(name.c_str(), "script_%d_%d", &x, &y);
                if (x < 0 || x > 100 || y < 0 || y > 100 || name != Format("script_%d_%d.txt", {x, y})) continue;
                if (ReadSourceFile(script.path()).find("AddPerkPoints") != std::string::npos) form->AddPerkPoints(1);
            }
        AnswerRequests();
    }

    struct TWalk {
        bool survived = false;
        double bosshpleft = 0; // the share of his hit points the boss's fight left him
    };
    // The whole way walked once from a new game.
    TWalk Walk(uint32_t seed)
    {
        SetRandSeed(seed);
        form->ResetStats();
        player.name = "Tessa";
        items[0].count = 1; // the tinder box a new character owns
        // The starting cards, and the chests' cards most players take for a fight: Whirlwind in the cellar,
        // Tidal wave in the grotto.
        for (const int32_t id : {0, 1, 4, 26}) player.spellbook[id] = player.spellen[id] = true;
        form->defineparbonuses();
        perklearnt = crafted = false;
        TWalk walk;
        levelno = -1;
        for (const TWayLevel& stop : Way()) {
            SCOPED_TRACE(stop.name);
            mapmonsters = stop.level.mapmonsters;
            if (stop.name == "map_2") player.spellbook[46] = player.spellen[46] = true;
            Find(stop);
            Grow();
            const std::vector<std::vector<int32_t>> fights = Fights(stop);
            for (std::size_t f = 0; f < fights.size(); ++f) {
                // The monsters grow with the level's steps: the fights lie along the walk over its cells.
                stepscale = (60.0 + 100.0 * static_cast<double>(f + 1) / fights.size()) / 800.0;
                double hpleft = 0;
                if (!Fight(fights[f], hpleft)) return walk;
                if (fights[f][0] >= 0 && monsters[fights[f][0]].boss) walk.bosshpleft = hpleft;
                Grow();
            }
            ++levelno;
        }
        walk.survived = true;
        return walk;
    }

    static constexpr int32_t cDraught = 7; // the healing draught
    bool perklearnt = false, crafted = false;

private:
    const bool kepttips = tooltips; // as the tests before left it
};

// A player who walks each level once wins at the demo's difficulty, learns a perk and brews a draught on the way,
// and the boss is no walk-over: his fight leaves the player below 70 % of his hit points. One walk a seed.
class DemoWalkSeed : public DemoWalk, public testing::WithParamInterface<uint32_t> {};

TEST_P(DemoWalkSeed, APlayerWhoWalksEachLevelOnceWinsLearnsAPerkAndBrewsADraught)
{
    const TWalk walk = Walk(GetParam());
    std::printf("won %d at level %d, the boss's fight left %.0f %%\n", walk.survived, player.lvl, 100 * walk.bosshpleft);
    EXPECT_TRUE(walk.survived);
    EXPECT_TRUE(perklearnt);
    EXPECT_TRUE(crafted);
    EXPECT_LT(walk.bosshpleft, 0.7);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DemoWalkSeed, testing::Values(700u, 701u, 702u));

} // namespace
