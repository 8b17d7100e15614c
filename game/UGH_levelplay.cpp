#include "UGH_levelplay.h"

#include "UGH_data.h"

#include <map>

namespace {

// A record play has changed: as it stood before play first changed it (with the designer's edits made between two
// changes of play folded in), and as play last left it.
template <class R> struct TPlayed {
    R Before, After;
};

template <class R> using TPlayedRecords = std::map<int32_t, TPlayed<R>>;

struct TLevelPlay {
    TPlayedRecords<lcell> Cells; // by x * 101 + y
    TPlayedRecords<wanderer> Wanderers;
    TPlayedRecords<freesprite> FreeSprites;
    TPlayedRecords<lightslot> Lights;
    bool FromSavedGame = false;

    TPlayedRecords<lcell>& Of(const lcell*) { return Cells; }
    TPlayedRecords<wanderer>& Of(const wanderer*) { return Wanderers; }
    TPlayedRecords<freesprite>& Of(const freesprite*) { return FreeSprites; }
    TPlayedRecords<lightslot>& Of(const lightslot*) { return Lights; }
};

TLevelPlay& Play()
{
    static TLevelPlay play;
    return play;
}

constexpr int32_t cColumn = 101;

// The design of a record: of each stored field the value before play where it still holds what play left.
template <class R> R Designed(const R& now, const TPlayed<R>& played)
{
    R record = now;
    RestoreStoredFields(record, played.Before, played.After);
    return record;
}

template <class R, class TTable> void RestoreTable(TTable& table, const TPlayedRecords<R>& played)
{
    for (const auto& [index, record] : played) table[index] = Designed(table[index], record);
}

} // namespace

template <class R> TPlayChange<R>::~TPlayChange()
{
    TPlayedRecords<R>& records = Play().Of(&FRecord);
    const auto known = records.find(FIndex);
    if (known == records.end()) {
        if (!(FRecord == FBefore)) records.emplace(FIndex, TPlayed<R>{FBefore, FRecord});
        return;
    }
    // What the designer changed since play last did is design too.
    known->second.Before = Designed(FBefore, known->second);
    known->second.After = FRecord;
}

template class TPlayChange<lcell>;
template class TPlayChange<wanderer>;
template class TPlayChange<freesprite>;
template class TPlayChange<lightslot>;

void ForgetPlay(bool fromSavedGame)
{
    Play() = TLevelPlay{};
    Play().FromSavedGame = fromSavedGame;
}

bool LevelFromSavedGame()
{
    return Play().FromSavedGame;
}

void TakeSavedGameLevelAsDesign()
{
    Play().FromSavedGame = false;
}

bool LevelPlayed()
{
    const TLevelPlay& play = Play();
    return !play.Cells.empty() || !play.Wanderers.empty() || !play.FreeSprites.empty() || !play.Lights.empty();
}

TLevelData DesignedLevelData()
{
    TLevelData level = CurrentLevelData();
    const TLevelPlay& play = Play();
    for (const auto& [index, record] : play.Cells) {
        lcell& cell = level.levelgrid[index / cColumn][index % cColumn];
        cell = Designed(cell, record);
    }
    RestoreTable(level.wanderers, play.Wanderers);
    RestoreTable(level.freesprites, play.FreeSprites);
    RestoreTable(level.levellights, play.Lights);
    return level;
}

TPlayChange<lcell> PlayOnCell(int32_t x, int32_t y)
{
    return {levelgrid[x][y], x * cColumn + y};
}

TPlayChange<wanderer> PlayOnWanderer(int32_t i)
{
    return {wanderers[i], i};
}

TPlayChange<freesprite> PlayOnFreeSprite(int32_t i)
{
    return {freesprites[i], i};
}

TPlayChange<lightslot> PlayOnLight(int32_t i)
{
    return {levellights[i], i};
}
