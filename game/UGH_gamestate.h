// The game's state as a player can see it or lose it, read as one value: the saved game on the disk, the level and
// its cells, where the player stands, the player with his items and cards, the battle with the effects on its
// fighters, the journal, the modes with a death or an end put off, the forms and windows open with what they show,
// the pointer, the global scripts, the view's switches, the pictures taken, the configuration, the random numbers,
// the scene's objects and the editors' unsaved work. Two readings compare whole, and say which parts differ and how.
#pragma once

#include "Sets.h"
#include "UGH_data.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// The parts of the state, each a thing a key or a click may change as a whole.
enum class TStatePart : uint8_t {
    Saves,    // the saved game on the disk
    Level,    // the level's tables and cells, and which level is built
    Place,    // the player's cell, facing and the cells he has seen
    Player,   // the player: values, hit points, items, cards, keys, variables
    Battle,   // the battle: its queue, its fighters with the effects on them and who put them there, and its turn
    Journal,  // the journal's entries and the page shown
    Modes,    // the screens over the level: the menu, the character screen, the item list, a battle, ...; a death or the
              // story's end put off
    Forms,    // the request form on screen and those waiting
    Windows,  // the game's windows beside the view, and a dialog open
    Pointer,  // the pointer: where it is, what it rests on, the tooltip
    Scripts,  // the global scripts and whether each runs
    View,     // the view's switches: minimap, shadows, view distance, the item list's page, the player light
    Pictures, // the pictures taken of the view
    Config,   // the configuration as the game holds it (what the settings would write)
    Random,   // the random numbers: the generator's seed
    Scene,    // the scene's objects, by name, in the order of its tree
    Work,     // the editors' unsaved work: what has changes
};
constexpr int32_t cStatePartCount = static_cast<int32_t>(TStatePart::Work) + 1;
using TStateParts = TSet<TStatePart, uint32_t>;

// The turn of a battle: whose it is, what has happened in it. A new main window starts with none (the defaults).
struct TBattleTurn {
    int32_t btlturn = 0, btltarget = 0, btlphase = 0, stance = 0, shownenemy = 0, addedmonster = 0;
    int32_t forcedslot = -1;
    bool turndone = false, handsrefilled = false, forcedplaydone = false, manabonusready = false, waitedturn = false;
    bool keepturn = false, enemycardflying = false, playercardflying = false;
    TBoundedTable<bool, 0, 11> started{}, kept{}; // by actor: its turn has started, it has kept its turn this round

    bool operator==(const TBattleTurn&) const = default;
};

// The pointer over the view. A new main window has none on it (the defaults).
struct TPointerState {
    int32_t x = 0, y = 0, prevx = 0, prevy = 0, hover = -1, lasthover = -1;
    bool held = false;
    std::string tooltip;

    bool operator==(const TPointerState&) const = default;
};

struct TGameState {
    // Saves: each file below the saves folder by its path there, with its bytes.
    std::map<std::string, std::string> saves;
    // Level: its tables, and a count that a cleared level raises.
    TLevelData level;
    int32_t levelserial = 0;
    // Place.
    int32_t x = 0, y = 0, side = 0;
    TBoundedTable<TBoundedArray<bool, 0, 100>, 0, 100> explored;
    // Player: his state as a save keeps it (without the place), what he holds and wears, his special card.
    TPlayerState player;
    std::vector<int32_t> itemcounts;
    int32_t specialcd = 0;
    // Battle.
    std::vector<int32_t> queued;
    std::vector<character> fighters; // the opponent, then the slots
    TBattleTurn turn;
    std::vector<std::string> log;
    int32_t lastplayercard = -1, lastmonstercard = -1;
    std::vector<std::string> effectcasters;
    // Journal.
    std::vector<int32_t> journal;
    int32_t jpage = 0;
    // Modes.
    bool mmmode = false, ingame = false, btlmode = false, chargen = false, invmode = false, itemlistmode = false;
    bool showenemy = false, craftmode = false, editview = false, perkpanel = false, exiting = false;
    bool departuredue = false;
    // Forms: the one on screen and those waiting.
    bool rfmode = false;
    std::string rftitle, rftext, rfimg;
    int32_t rftype = 0, rfcase = 0, rfpos = 0;
    std::vector<rqftp> waiting;
    // Windows: the game's windows by caption with whether each is shown, and a dialog waiting for its answer.
    std::vector<std::pair<std::string, bool>> windows;
    bool dialog = false;
    // Pointer.
    TPointerState pointer;
    int32_t itemhover = -1;
    // Scripts.
    std::vector<std::pair<std::string, bool>> scripts;
    // View.
    bool minimapon = true, shadows = false;
    int32_t viewdist = 0, topcamh = 0, itempage = 0, shownspell = 0, selitem = 0, perkcursor = 0;
    bool itemlistcards = false;
    playerlightvalues light;
    // Pictures: the names of the pictures taken.
    std::vector<std::string> pictures;
    // Config: the settings' lines.
    std::string config;
    // Random.
    uint32_t seed = 0;
    // Scene: each object's name, indented by its depth.
    std::vector<std::string> scene;
    // Work: each work with changes by its name.
    std::vector<std::string> work;

    bool operator==(const TGameState&) const = default;
};

// The state now.
TGameState GameState();
// The battle's turn and the pointer now, as GameState reads them.
TBattleTurn BattleTurnNow();
TPointerState PointerNow();
// The parts in which two readings differ.
TStateParts ChangedParts(const TGameState& before, const TGameState& after);
// The name of a part ("Saves").
std::string StatePartName(TStatePart part);
// The parts in words: "Saves, Forms"; "nothing" for none.
std::string StatePartsText(TStateParts parts);
// What differs between two readings, part by part, with the values that tell it ("Place: 3,4 facing 0 -> 4,4
// facing 0"); empty when nothing does.
std::string StateDifference(const TGameState& before, const TGameState& after);
