// The files of a saved game the game writes and reads itself: the player state file, the global script list and
// the journal sequence; the player light of a level; and the names of the coded perk effects. The saved set they
// make up is stored apart (UGH_savestore.cpp).
#include "UGH_data.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <algorithm>
#include <array>

namespace {

// The Integer lines 0..22 of the player state file; the base skills are stored bar before bmg.
template <class S> auto HeadFields(S& state)
{
    auto& p = state.player;
    return std::array{&p.face,          &p.hair,          &p.cloth,      &p.xp,          &p.xpreq,    &p.bonuspoints,
                      &state.perkpoints, &state.playerx,  &state.playery, &state.lookside, &state.keys1, &state.keys2,
                      &p.sex,           &p.bstr,          &p.bint,       &p.bspd,        &p.bend,     &p.bsw,
                      &p.bbw,           &p.bar,           &p.bmg,        &state.levelno, &state.levelsteps};
}

// The names of those lines, which their ranges go by; the player cell and facing are checked against the map.
constexpr std::array<std::string_view, 23> cHeadNames{
    "face",  "hair",  "cloth", "xp",  "xpreq", "bonuspoints", "perkpoints", "playerx", "playery", "lookside", "keys1",
    "keys2", "sex",   "bstr",  "bint", "bspd", "bend",        "bsw",        "bbw",     "bar",     "bmg",      "levelno",
    "levelsteps"};

// Calls f(member of state, its global) for the whole-value members; items[].count and activecard are apart.
template <class F> void ForEachPlayerMember(TPlayerState& state, F&& f)
{
    f(state.player, player);
    f(state.perkpoints, perkpoints);
    f(state.playerx, playerx);
    f(state.playery, playery);
    f(state.lookside, lookside);
    f(state.keys1, keys1);
    f(state.keys2, keys2);
    f(state.levelno, levelno);
    f(state.levelsteps, levelsteps);
    f(state.strvars, strvars);
    f(state.intvars, intvars);
    f(state.equipped, equipped);
    f(state.explored, explored);
    f(state.randommode, randommode);
    f(state.scriptpopups, scriptpopups);
}

// The explored block is one Boolean per cell of the map the state was saved on.
constexpr int32_t cHighestExploredIndex = 100;

void CheckMapSize(const std::string& fn, int32_t maxx, int32_t maxy)
{
    if (maxx < 0 || maxy < 0 || maxx > cHighestExploredIndex || maxy > cHighestExploredIndex)
        throw EGameDataError(Format("%s: a map of highest cell (%d, %d) has no explored block (0..%d each way)",
                                    {fn, maxx, maxy, cHighestExploredIndex}));
}

// A worn item id of a player state file's line: one that indexes no item is taken off (-1), logged.
int32_t WornItem(const TLineBuffer& buffer, int line, int32_t id)
{
    if (id >= -1 && id <= items.High()) return id;
    GlobalLogSession()->LogWarning(
        buffer.LineMessage(line, Format("worn item %d is no item (-1..%d): it is taken off", {id, items.High()})));
    return -1;
}

// A tail line: its default when the file ends before it or the value does not read.
int32_t TailInt(const TLineBuffer& buffer, int line, int32_t fallback)
{
    int32_t value = fallback;
    return line < buffer.Count() && TryStrToInt(buffer.Line(line), value) ? value : fallback;
}

bool TailBool(const TLineBuffer& buffer, int line, bool fallback)
{
    return line < buffer.Count() ? buffer.ReadBoolLine(line) : fallback;
}

} // namespace

void getcpeids()
{
    TLineBuffer buffer;
    buffer.LoadFromFile(GamePath("\\text\\" + lng + "\\cpe.txt"));
    for (int32_t i = cpenames.Low(); i <= cpenames.High(); ++i) cpenames[i] = buffer.ReadTextLine(i);
}

TPlayerState CurrentPlayerState(int32_t activecard)
{
    TPlayerState state;
    ForEachPlayerMember(state, [](auto& member, auto& global) { member = global; });
    for (int32_t i = items.Low(); i <= items.High(); ++i) state.itemcounts[i] = items[i].count;
    state.activecard = activecard;
    return state;
}

void SwapPlayerState(TPlayerState& state)
{
    ForEachPlayerMember(state, [](auto& member, auto& global) {
        using std::swap;
        swap(member, global);
    });
    for (int32_t i = items.Low(); i <= items.High(); ++i) std::swap(state.itemcounts[i], items[i].count);
}

void SavePlayer(const TPlayerState& state, int32_t maxx, int32_t maxy, const std::string& fn)
{
    TSaveBusy busy(true);
    CheckMapSize(fn, maxx, maxy);
    TLineBuffer buffer;
    // A value LoadPlayer would refuse is not written: the save fails instead, naming it.
    int line = 0;
    for (const int32_t* value : HeadFields(state)) {
        CheckNumberValue(fn, line, TNumberFile::Save, cHeadNames[static_cast<std::size_t>(line)], *value);
        buffer.WriteIntLine(*value);
        ++line;
    }
    for (const std::string& text : state.strvars) buffer.WriteTextLine(text);
    line += state.strvars.Length() + state.intvars.Length();
    const TNumberField& countField = *FindNumberField(TNumberFile::Save, "count");
    for (const int32_t count : state.itemcounts) CheckNumberValue(fn, line++, countField, count);
    // The long blocks of numbers each in one go.
    const std::size_t numbers = std::size_t(state.intvars.Length()) + std::size_t(state.itemcounts.Length());
    const std::size_t booleans = std::size_t(state.player.spellen.Length()) + std::size_t(maxx + 1) * (maxy + 1);
    buffer.WriteLines((numbers + 2) * TLineBuffer::cMostIntLine + booleans * TLineBuffer::cMostBoolLine, [&](char* at) {
        for (const int32_t value : state.intvars) at = TLineBuffer::PutIntLine(at, value);
        for (const int32_t count : state.itemcounts) at = TLineBuffer::PutIntLine(at, count);
        for (const bool on : state.player.spellen) at = TLineBuffer::PutBoolLine(at, on);
        at = TLineBuffer::PutIntLine(at, state.equipped[0]);
        at = TLineBuffer::PutIntLine(at, state.equipped[1]);
        for (int32_t x = 0; x <= maxx; ++x)
            for (int32_t y = 0; y <= maxy; ++y) at = TLineBuffer::PutBoolLine(at, state.explored[x][y]);
        return at;
    });
    buffer.WriteIntLine(state.equipped[2]);
    buffer.WriteBoolLine(state.randommode);
    buffer.WriteIntLine(state.activecard);
    buffer.WriteIntLine(state.equipped[3]);
    buffer.WriteBoolLine(state.scriptpopups);
    buffer.SaveToFile(fn);
}

TPlayerState LoadPlayer(const std::string& fn, int32_t maxx, int32_t maxy, const character& player)
{
    TSaveBusy busy(false);
    CheckMapSize(fn, maxx, maxy);
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    TPlayerState state;
    state.player = player;
    int line = 0;
    for (int32_t* value : HeadFields(state)) {
        *value = ReadNumberLine(buffer, line, TNumberFile::Save, cHeadNames[static_cast<std::size_t>(line)]);
        ++line;
    }
    if (state.playerx < 0 || state.playerx > maxx || state.playery < 0 || state.playery > maxy)
        buffer.LineError(7, Format("the player cell (%d, %d) lies outside the map", {state.playerx, state.playery}));
    if (state.lookside < 0 || state.lookside > 3) state.lookside = 0;
    // Text lines are there even when empty: a file cut among them is refused where it stops.
    for (std::string& text : state.strvars) text = buffer.ValueLine(line++);
    for (int32_t& value : state.intvars) value = buffer.ReadIntLine(line++);
    const TNumberField& countField = *FindNumberField(TNumberFile::Save, "count");
    for (int32_t& count : state.itemcounts) count = ReadNumberLine(buffer, line++, countField);
    for (bool& on : state.player.spellen) on = buffer.ReadBoolLine(line++);
    state.equipped[0] = WornItem(buffer, line, buffer.ReadIntLine(line));
    ++line;
    state.equipped[1] = WornItem(buffer, line, buffer.ReadIntLine(line));
    ++line;
    for (int32_t x = 0; x <= maxx; ++x)
        for (int32_t y = 0; y <= maxy; ++y) state.explored[x][y] = buffer.ReadBoolLine(line++);
    state.equipped[2] = WornItem(buffer, line, TailInt(buffer, line, -1));
    state.randommode = TailBool(buffer, line + 1, false);
    state.activecard = TailInt(buffer, line + 2, 0);
    state.equipped[3] = WornItem(buffer, line + 3, TailInt(buffer, line + 3, -1));
    state.scriptpopups = TailBool(buffer, line + 4, true);
    return state;
}

void SaveGS(const std::string& fn)
{
    TLineBuffer buffer;
    for (const globscript& script : gslist) buffer.WriteTextLine(script.id);
    buffer.SaveToFile(fn);
}

std::vector<std::string> LoadGS(const std::string& fn)
{
    constexpr int cMostNames = 10001;
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    std::vector<std::string> names;
    for (int line = 0; line < std::min(buffer.Count(), cMostNames); ++line) {
        std::string name = buffer.ReadTextLine(line);
        if (!name.empty() && IsFolderName(name) && HookedFileExists(GamePath("\\scripts\\" + name + ".txt")))
            names.push_back(std::move(name));
    }
    if (buffer.Count() > cMostNames)
        GlobalLogSession()->LogWarning(Format("The global script list holds %d lines: the names after the first %d "
                                              "are not read.\r\nFile: %s",
                                              {int64_t(buffer.Count()), int64_t(cMostNames), fn}));
    return names;
}

void SaveJSeq(const std::string& fn)
{
    TLineBuffer buffer;
    const TNumberField& range = *FindNumberField(TNumberFile::Save, "jseq");
    for (std::size_t line = 0; line < jseq.size(); ++line) {
        CheckNumberValue(fn, static_cast<int>(line), range, jseq[line]);
        buffer.WriteIntLine(jseq[line]);
    }
    buffer.SaveToFile(fn);
}

TDynArray<int32_t> LoadJSeq(const std::string& fn)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    if (buffer.Count() == 0) return TDynArray<int32_t>{0};
    // Each entry is unlocked once: a journal holds at most every entry its range has.
    const TNumberField& range = *FindNumberField(TNumberFile::Save, "jseq");
    const int64_t most = int64_t(range.High) - range.Low + 1;
    if (buffer.Count() > most)
        throw ENumberRangeError(Format("%s: %d journal entries, more than the %d a journal holds",
                                       {fn, int64_t(buffer.Count()), most}));
    TDynArray<int32_t> entries(static_cast<std::size_t>(buffer.Count()));
    for (int line = 0; line < buffer.Count(); ++line)
        entries[line] = ReadNumberLine(buffer, line, range);
    return entries;
}

void savelight(double ca, double la, double qa, double r, double g, double b, int32_t reas)
{
    if (reas != 1 || mapid.empty() || !IsFolderName(mapid)) return;
    const std::string folder = GamePath("\\levels\\" + mapid + "\\");
    if (!FileIOHooksAssigned()) ForceDirectories(folder);
    WriteLightData(folder + "lightdata.txt", {ca, la, qa, r, g, b});
}

