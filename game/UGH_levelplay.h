// The level as designed beside the level in play. Play changes the level's tables in place: a door or chest opened,
// an event spent, a roaming monster that stepped or was fought, an altar's gift drawn as the level is built, a script
// that moved a sprite. The map editor edits the same tables, and saving the map must write the design with the
// designer's edits, never the state of play. So every change play makes to a cell, a roaming monster, a free sprite
// or a light slot is remembered with the record as it stood before: of each field the map file stores, the design
// is the value before play where the field still holds what play left, and the value in the tables where the
// designer changed it since. (The free meshes keep their own working copy, and the player light its file.)
#pragma once

#include "UGH_tables.h"

#include <cstdint>

struct TLevelData;

// The level's tables were replaced by a map read, a cleared or a generated level: play has changed nothing of them.
// fromSavedGame: they come from a saved game, which stores the state of play, so what play changed is not known.
void ForgetPlay(bool fromSavedGame = false);
// Whether the level comes from a saved game (ForgetPlay), whose design cannot be told from its state of play.
bool LevelFromSavedGame();
// The saved game's level is taken as designed as it was read: its save asks no more whether the state of play may
// be saved as the design (the question about the level's work at a death has said so).
void TakeSavedGameLevelAsDesign();
// Whether play has changed anything of the level since it was read.
bool LevelPlayed();

// The current level as designed: the globals with what play changed put back, field by field.
TLevelData DesignedLevelData();

// Play's change of one record of the level: made at the start of the change (the record as it stands) and, as it
// ends, remembering what the change left. Records that the change leaves as they were are not remembered.
template <class R> class TPlayChange {
public:
    TPlayChange(R& record, int32_t index) : FRecord(record), FBefore(record), FIndex(index) {}
    ~TPlayChange();
    TPlayChange(const TPlayChange&) = delete;
    TPlayChange& operator=(const TPlayChange&) = delete;

    // The record being changed.
    R* operator->() const { return &FRecord; }
    R& operator*() const { return FRecord; }

private:
    R& FRecord;
    const R FBefore;
    int32_t FIndex;
};

extern template class TPlayChange<lcell>;
extern template class TPlayChange<wanderer>;
extern template class TPlayChange<freesprite>;
extern template class TPlayChange<lightslot>;

// Play is about to change cell (x, y), which must lie within the table, or roaming monster, free sprite or light
// slot i, which must be one of their table's.
TPlayChange<lcell> PlayOnCell(int32_t x, int32_t y);
TPlayChange<wanderer> PlayOnWanderer(int32_t i);
TPlayChange<freesprite> PlayOnFreeSprite(int32_t i);
TPlayChange<lightslot> PlayOnLight(int32_t i);
