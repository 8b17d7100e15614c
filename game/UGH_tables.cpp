/*
 * Defines the game's global tables and values, puts them in their starting state and turns numbers
 * from editable files into the game's 32-bit Integer range. RaiseBoundsError is the refusal that
 * every checked table index reaches, through the tables' offset checks. The reset functions nest:
 * ResetGameTables clears what a map sets, calls ForgetPlay, then calls ResetGameTablesButLevel.
 * ResetGameTablesButLevel runs ResetPlayTables, then clears the request queue and the texts, then
 * runs ResetScriptTables. A namespace-scope initialiser runs ResetGameTables once the definitions
 * have been made, so the free markers hold before any code reads the tables.
 */
#include "UGH_tables.h"

#include "UGH_levelplay.h"

#include <limits>

// Takes int64 values, so an unsigned index already turned negative is reported as that negative
// number; index 102 on perks gives "Index 102 out of bounds (-1..101)".
void RaiseBoundsError(int64_t index, int64_t low, int64_t high)
{
    throw ERangeError(Format("Index %d out of bounds (%d..%d)", {index, low, high}));
}

// The IndefiniteInteger answer of Round becomes 0 rather than a bound. Any other result goes
// through HoldInteger, so a rounded 3000000000 becomes 2147483647.
int32_t RoundInteger(double value)
{
    const int64_t r = Round(value);
    if (r == IndefiniteInteger) return 0;
    return HoldInteger(r);
}

// Clamps in 64 bits before narrowing, so no value wraps: -5000000000 gives -2147483648, and 70000
// stays 70000.
int32_t HoldInteger(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Each table's entries come from a heap block when it is made; their starting values are set later
// by the reset at module initialisation, not by these definitions.
TBoundedTable<TBoundedArray<lcell, 0, 100>, 0, 100> levelgrid;
TBoundedTable<TBoundedArray<bool, 0, 100>, 0, 100> explored;
TBoundedTable<bool, 0, 100> mapmonsters;
TBoundedTable<std::string, 0, 100> rndons;
TBoundedTable<std::string, 0, 100> defrndons;
TBoundedTable<envr, 0, 100> envrlist;
TBoundedTable<lightslot, 0, 19> levellights;
TBoundedTable<freesprite, 0, 200> freesprites;
TBoundedTable<freemesh, 0, 200> mapfreemeshes;
TBoundedTable<freemesh, 0, 200> freemeshes;
TBoundedTable<wanderer, 0, 200> wanderers;
character player;
character opponent;
TBoundedTable<character, 0, 100> monsters;
TBoundedTable<character, 0, 10> btlslots;
TBoundedTable<int32_t, 0, 10> battlelist;
TBoundedTable<card, 0, 1000> cards;
TBoundedTable<loot, 0, 1000> items;
TBoundedTable<perk, -1, 101> perks;
TBoundedTable<std::string, 0, 100> cpenames;
TBoundedTable<int32_t, 0, 3> equipped;
TBoundedTable<pop, 0, 100> dmgpops;
TBoundedTable<gamebutton, 0, 62> gbuttons;
TBoundedTable<tooltiparea, 0, 100> ttareas;
TBoundedTable<rqftp, 0, 10000> rfqueue;
TBoundedTable<soundinf, 0, 1000> soundlist;
TBoundedTable<soundinf, 0, 1000> musiclist;
TBoundedTable<std::string, 0, 10000> strarr;
TBoundedTable<std::string, 0, 1000> strvars;
TBoundedTable<int32_t, 0, 1000> intvars;
TBoundedTable<std::string, 0, 10000> scripttexts;
TBoundedTable<std::string, 0, 10000> scriptwords;
TBoundedTable<std::string, 0, 10000> scriptcmds;
TBoundedTable<TBoundedArray<std::string, 0, 10000>, 1, 10> argtexts;
TBoundedTable<TBoundedArray<int32_t, 0, 10000>, 1, 10> argvars;
TBoundedTable<int32_t, 0, 10000> evalints;
TBoundedTable<std::string, 0, 10000> evaltexts;
TBoundedTable<bool, 0, 10000> ifflags;
TBoundedTable<int32_t, 0, 7> bodypartcounts;

TDynArray<globscript> gslist;
TDynArray<int32_t> cparray;
TDynArray<spritelistitem> spritelist;
TDynArray<std::string> texlist;
TDynArray<int32_t> jseq;

std::string mapid;
std::string mapname;
int32_t mapmaxx, mapmaxy;
int32_t envindex, envcount;
int32_t startx, starty, startdir, exitx, exity;
int32_t mapspare;
int32_t skyboxno;
int32_t levelno;
int32_t levelsteps;
int32_t playerx, playery;
int32_t lookside;
int32_t lookdirx, lookdiry;
int32_t keys1, keys2;
int32_t perkpoints;
bool scriptpopups;
int32_t monstercount;

bool mmmode, invmode, itemlistmode, btlmode, showenemy, chargen, rfmode, ingame;
bool levelbusy;
bool levelsaving, camsnap, editview, exiting;

// A name of "nil" with blind -1 is the marker of a free battle slot, which the battle tables are
// filled with on reset.
character FreeBattleSlot()
{
    character slot;
    slot.name = "nil";
    slot.blind = -1;
    return slot;
}

// Clear remakes each fixed table's entries in place at their full bounds, while gslist and cparray
// are emptied to size zero, so any index into them raises until they are filled again.
void ResetScriptTables()
{
    strvars.Clear();
    intvars.Clear();
    scripttexts.Clear();
    scriptwords.Clear();
    scriptcmds.Clear();
    argtexts.Clear();
    argvars.Clear();
    evalints.Clear();
    evaltexts.Clear();
    ifflags.Clear();
    gslist.clear();
    cparray.clear();
}

// The tables with free markers are filled with them instead of cleared: envrlist entries named
// "none", battlelist -2, equipped -1 and btlslots free. The mode flags and levelbusy go back to
// their start-up values.
void ResetPlayTables()
{
    explored.Clear();
    defrndons.Clear();
    envrlist.Fill(envr{"none", false});
    player = character{};
    opponent = character{};
    monsters.Clear();
    btlslots.Fill(FreeBattleSlot());
    battlelist.Fill(-2);
    cards.Clear();
    items.Clear();
    perks.Clear();
    cpenames.Clear();
    equipped.Fill(-1);
    dmgpops.Clear();
    gbuttons.Clear();
    ttareas.Clear();
    soundlist.Clear();
    musiclist.Clear();
    bodypartcounts.Clear();

    spritelist.clear();
    texlist.clear();
    jseq.clear();

    envcount = 0;
    levelno = 1;
    levelsteps = 0;
    playerx = playery = 0;
    lookside = 0;
    lookdirx = lookdiry = 0;
    keys1 = keys2 = 0;
    perkpoints = 0;
    scriptpopups = true;
    monstercount = 0;

    mmmode = invmode = itemlistmode = btlmode = showenemy = chargen = rfmode = ingame = false;
    levelbusy = true;
    levelsaving = camsnap = editview = exiting = false;
}

// Does not touch the level grid or the other map-set tables and header values.
void ResetGameTablesButLevel()
{
    ResetPlayTables();
    rfqueue.Clear();
    strarr.Clear();
    ResetScriptTables();
}

// Clears the map-set tables and header values first, then everything else, so a full reset leaves
// no part of the previous level behind.
void ResetGameTables()
{
    levelgrid.Clear();
    mapmonsters.Clear();
    rndons.Clear();
    levellights.Clear();
    freesprites.Clear();
    mapfreemeshes.Clear();
    freemeshes.Clear();
    wanderers.Clear();
    mapid.clear();
    mapname = "<n/a>";
    mapmaxx = mapmaxy = 19;
    envindex = 0;
    startx = starty = startdir = exitx = exity = 0;
    mapspare = 0;
    skyboxno = 0;
    // The record of what play changed belongs to the level just cleared: kept, a level written later "as designed"
    // would take another level's played cells back onto its own.
    ForgetPlay();
    ResetGameTablesButLevel();
}

namespace {

// The tables take their starting state when the module initialises; every definition above comes first.
const bool vTablesReady = (ResetGameTables(), true);

} // namespace
