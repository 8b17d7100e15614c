// The battle the battle benchmarks show: eleven enemies of monster type 0 against a player of endurance 100, who
// outlives their opening plays, then 24 timed effects on either side (48 icons) and 100 floating numbers in the
// air. The rendered frame of a memory viewer and the frame of the game's own window open it alike, from the same
// seed, so that their times compare the same picture.
#pragma once

#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_main.h"

#include <cstdint>

inline constexpr int32_t cBattleEnemies = 11;
inline constexpr int32_t cBattleEffectTypes = 24;
inline constexpr int32_t cBattlePops = 100;
inline constexpr uint32_t cBattleSeed = 2022;

// Every timed effect of the first 24 types on chr, for a column of 24 icons.
inline void AllEffects(character& chr)
{
    for (int32_t k = 0; k < cBattleEffectTypes; ++k) {
        chr.e[k] = 5;
        chr.estr[k] = 1;
    }
}

// Opens the battle on form, each frame run by frame(): frames run until the player's turn has begun and the cards
// have landed, the request forms answered on the way; then the effects and floating numbers are put on. False
// when the battle did not come to that.
template <class F> bool OpenBattle(TForm1& form, F frame)
{
    SetRandSeed(cBattleSeed);
    player.bend = 100;
    form.defineparbonuses();
    for (int32_t k = 0; k < cBattleEnemies; ++k) form.AddToBL(0);
    for (int32_t k = 0; k < 1000; ++k) {
        if (rfmode) form.ClickGButton(48);
        frame();
        if (btlmode && btlturn == 0 && turnstarted[0] && !rfmode && !rfqueue[1].active && !playercardflying &&
            !enemycardflying)
            break;
    }
    if (!btlmode || btlturn != 0 || pendingcount() + 1 != cBattleEnemies) return false;
    AllEffects(player);
    AllEffects(opponent);
    for (int32_t k = 0; k < cBattlePops; ++k) form.AddDmgPop(k % 2, "12", k % 3);
    return true;
}
