// Map files (versions 0 to 22) and the side files of a map's folder.
#include "UGH_data.h"
#include "UGH_levelplay.h"
#include "UGH_log.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>

playerlightvalues playerlightdata;

namespace {

// How a field is stored: integers, Booleans and text as they are; reals in the strict or the lenient form;
// colours as 0..255 and attenuations as ten-thousandths, both rounded half to even.
enum TFieldKind { fkInt, fkBool, fkText, fkReal, fkLenientReal, fkColour, fkAttenuation };

// A field is read from version Since on. An older file gives its Default: a value, the value of another member
// of the record (an int member for a real field), or nothing, which keeps what the cleared level holds.
template <class R> struct TField {
    using TDefault = std::variant<std::monostate, int32_t, bool, const char*, double, int32_t R::*>;

    TFieldKind Kind;
    std::variant<int32_t R::*, bool R::*, std::string R::*, double R::*> Member;
    int32_t Since = 0;
    TDefault Default = {};

    constexpr TField From(int32_t version, TDefault older = {}) const
    {
        TField field = *this;
        field.Since = version;
        field.Default = older;
        return field;
    }
};

template <class R> constexpr TField<R> Int(int32_t R::* member) { return {fkInt, member}; }
template <class R> constexpr TField<R> Bool(bool R::* member) { return {fkBool, member}; }
template <class R> constexpr TField<R> Text(std::string R::* member) { return {fkText, member}; }
template <class R> constexpr TField<R> Real(double R::* member) { return {fkReal, member}; }
template <class R> constexpr TField<R> Lenient(double R::* member) { return {fkLenientReal, member}; }
template <class R> constexpr TField<R> Colour(double R::* member) { return {fkColour, member}; }
template <class R> constexpr TField<R> Attenuation(double R::* member) { return {fkAttenuation, member}; }

// The map header after the version and the map id.
constexpr TField<TLevelData> cHeaderFields[] = {
    Int(&TLevelData::mapmaxx), Int(&TLevelData::mapmaxy), Int(&TLevelData::envindex),
    Int(&TLevelData::startx),  Int(&TLevelData::starty),  Int(&TLevelData::exitx),
    Int(&TLevelData::exity),   Int(&TLevelData::startdir), Int(&TLevelData::mapspare),
};

// A cell after its x and y, in file order (which is not the record's).
constexpr TField<lcell> cCellFields[] = {
    Bool(&lcell::wall),
    Bool(&lcell::passable),
    Bool(&lcell::chest),
    Bool(&lcell::door),
    Bool(&lcell::trap),
    Int(&lcell::chestno),
    Int(&lcell::doorno),
    Int(&lcell::traptype),
    Int(&lcell::power),
    Int(&lcell::textid),
    Text(&lcell::spritename),
    Bool(&lcell::floor),
    Bool(&lcell::ceil),
    Int(&lcell::doorface).From(4),
    Bool(&lcell::outdoors).From(6, false),
    Int(&lcell::plz).From(10, 10),
    Int(&lcell::blockx1).From(11, 0),
    Int(&lcell::blockx2).From(11, 0),
    Int(&lcell::blocky1).From(11, 0),
    Int(&lcell::blocky2).From(11, 0),
    Bool(&lcell::grass).From(12, false),
    Int(&lcell::dens).From(12, 0),
    Text(&lcell::gtp).From(12, ""),
    // Older maps keep these in the cell side files.
    Text(&lcell::wco).From(16, ""),
    Text(&lcell::fco).From(16, ""),
    Text(&lcell::cco).From(16, ""),
    Text(&lcell::wmo).From(16, ""),
    Int(&lcell::ta).From(16, 0),
    Int(&lcell::ra).From(16, 0),
    Int(&lcell::pa).From(16, 0),
    Int(&lcell::dx).From(16, 0),
    Int(&lcell::dy).From(16, 0),
    Int(&lcell::dz).From(16, 0),
    Bool(&lcell::fwm).From(16, false),
    Text(&lcell::fmo).From(16, ""),
    Int(&lcell::lgroup).From(17, 0),
    Bool(&lcell::shcast).From(20, false),
    Int(&lcell::visarea).From(21, 0),
    Int(&lcell::visarea2).From(21, 0),
    Bool(&lcell::ignored).From(22, false),
};

constexpr TField<freesprite> cFreeSpriteFields[] = {
    Int(&freesprite::x),     Int(&freesprite::y),     Int(&freesprite::z),       Int(&freesprite::w),
    Int(&freesprite::h),     Real(&freesprite::dirx), Real(&freesprite::diry),   Bool(&freesprite::enabled),
    Bool(&freesprite::fixed), Text(&freesprite::name),
};

// The path fields of files older than 7 keep the previous values; the mesh then stands at its home position.
constexpr TField<freemesh> cFreeMeshFields[] = {
    Int(&freemesh::x),
    Int(&freemesh::y),
    Int(&freemesh::z),
    Int(&freemesh::ta),
    Int(&freemesh::ra),
    Int(&freemesh::pa),
    Bool(&freemesh::enabled),
    Text(&freemesh::name),
    Int(&freemesh::sx).From(2, 100),
    Int(&freemesh::sy).From(2, 100),
    Int(&freemesh::sz).From(2, 100),
    Text(&freemesh::texture).From(2, "0"),
    Bool(&freemesh::fire).From(5, false),
    Int(&freemesh::fdx).From(5, 0),
    Int(&freemesh::fdy).From(5, 0),
    Int(&freemesh::fdz).From(5, 0),
    Int(&freemesh::bhv).From(7, 0),
    Int(&freemesh::x1).From(7),
    Int(&freemesh::x2).From(7),
    Int(&freemesh::y1).From(7),
    Int(&freemesh::y2).From(7),
    Int(&freemesh::z1).From(7),
    Int(&freemesh::z2).From(7),
    Lenient(&freemesh::spd).From(7),
    Bool(&freemesh::loop).From(7),
    Lenient(&freemesh::rx).From(7, &freemesh::x),
    Lenient(&freemesh::ry).From(7, &freemesh::y),
    Lenient(&freemesh::rz).From(7, &freemesh::z),
    Lenient(&freemesh::rta).From(7, &freemesh::ta),
    Lenient(&freemesh::rra).From(7, &freemesh::ra),
    Lenient(&freemesh::rpa).From(7, &freemesh::pa),
    Text(&freemesh::trscript).From(9, ""),
    Bool(&freemesh::shcast).From(19, false),
};

// Colours in the order ambient, diffuse, specular (the record keeps specular before diffuse).
constexpr TField<lightslot> cLightFields[] = {
    Colour(&lightslot::ar),
    Colour(&lightslot::ag),
    Colour(&lightslot::ab),
    Colour(&lightslot::dr),
    Colour(&lightslot::dg),
    Colour(&lightslot::db),
    Colour(&lightslot::sr),
    Colour(&lightslot::sg),
    Colour(&lightslot::sb),
    Attenuation(&lightslot::ca),
    Attenuation(&lightslot::la),
    Attenuation(&lightslot::qa),
    Int(&lightslot::x),
    Int(&lightslot::y),
    Int(&lightslot::z),
    Bool(&lightslot::shining),
    Int(&lightslot::sdx).From(8, 0),
    Int(&lightslot::sdy).From(8, 0),
    Int(&lightslot::sdz).From(8, 0),
    Int(&lightslot::style).From(8, 0),
    Int(&lightslot::cutoff).From(8, 180),
    Lenient(&lightslot::exponent).From(8, 0.0),
    Bool(&lightslot::persists).From(13, false),
    Bool(&lightslot::external).From(13, false),
    Int(&lightslot::lgroup).From(17, 0),
};

constexpr TField<wanderer> cWandererFields[] = {
    Bool(&wanderer::enabled), Int(&wanderer::x), Int(&wanderer::y), Int(&wanderer::mtype), Int(&wanderer::behav),
    Text(&wanderer::script).From(15, ""),
};

// The version from which each optional section of the map file is present.
constexpr int32_t cRndonsSince = 18, cFreeMeshesSince = 1, cLightsSince = 3, cWanderersSince = 14;
// Cell overrides stand in the map file from this version on, in the cell side files before it.
constexpr int32_t cCellOverridesSince = 16;

constexpr double cColourScale = 255;
constexpr double cAttenuationScale = 10000;

// A scaled real as the integer stored for it: rounded half to even, kept within Integer so that it reads back.
int32_t ScaledInteger(double value, double scale)
{
    const double scaled = value * scale;
    if (!(scaled == scaled)) return 0;
    if (scaled <= INT32_MIN) return INT32_MIN;
    if (scaled >= INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(Round(scaled));
}

// Calls f(std::integral_constant<std::size_t, i>) for each index i of Fields: each field of a table as code of its
// own, so that the hundreds of thousands of lines of a map file are read and written without a look at the table.
template <auto& Fields, class F> void ForEachField(F&& f)
{
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        (f(std::integral_constant<std::size_t, I>()), ...);
    }(std::make_index_sequence<std::size(Fields)>());
}

// The record member of the field at index I of Fields.
template <auto& Fields, std::size_t I> constexpr auto cMemberOf = std::get<Fields[I].Member.index()>(Fields[I].Member);

// Puts the line of a field of kind Kind at at and answers where it ends.
template <TFieldKind Kind, class V> [[gnu::always_inline]] inline char* PutField(char* at, const V& value)
{
    if constexpr (Kind == fkInt) return TLineBuffer::PutIntLine(at, value);
    else if constexpr (Kind == fkBool) return TLineBuffer::PutBoolLine(at, value);
    else if constexpr (Kind == fkText) return TLineBuffer::PutTextLine(at, value);
    else if constexpr (Kind == fkReal || Kind == fkLenientReal) return TLineBuffer::PutRealLine(at, value);
    else if constexpr (Kind == fkColour) return TLineBuffer::PutIntLine(at, ScaledInteger(value, cColourScale));
    else return TLineBuffer::PutIntLine(at, ScaledInteger(value, cAttenuationScale));
}

// Puts the lines of all fields at at and answers where they end. The position stays a local of this one
// function: as a variable of a caller it would be read back from memory after every byte put, since a store
// through a char pointer may change any variable the compiler cannot see to be private.
template <auto& Fields, class R, std::size_t... I>
char* PutFields(char* at, const R& record, std::index_sequence<I...>)
{
    ((at = PutField<Fields[I].Kind>(at, record.*cMemberOf<Fields, I>)), ...);
    return at;
}

// Writes the lines of the record, after those of lead: the integers that precede a record in its table, such as a
// cell's x and y.
template <auto& Fields, class R, class... Lead> void WriteRecord(TLineBuffer& buffer, const R& record, Lead... lead)
{
    std::size_t most = sizeof...(Lead) * TLineBuffer::cMostIntLine;
    ForEachField<Fields>([&](auto i) {
        constexpr TFieldKind kind = Fields[i].Kind;
        if constexpr (kind == fkText) most += (record.*cMemberOf<Fields, i>).size() + 2;
        else if constexpr (kind == fkBool) most += TLineBuffer::cMostBoolLine;
        else if constexpr (kind == fkReal || kind == fkLenientReal) most += TLineBuffer::cMostRealLine;
        else most += TLineBuffer::cMostIntLine;
    });
    buffer.WriteLines(most, [&](char* at) {
        ((at = TLineBuffer::PutIntLine(at, lead)), ...);
        return PutFields<Fields>(at, record, std::make_index_sequence<std::size(Fields)>());
    });
}

// The default an older file gives the field.
template <class R> void SetDefault(R& record, const TField<R>& field)
{
    const auto& older = field.Default;
    if (const auto* value = std::get_if<int32_t>(&older)) record.*std::get<int32_t R::*>(field.Member) = *value;
    else if (const auto* value = std::get_if<bool>(&older)) record.*std::get<bool R::*>(field.Member) = *value;
    else if (const auto* value = std::get_if<const char*>(&older))
        record.*std::get<std::string R::*>(field.Member) = *value;
    else if (const auto* value = std::get_if<double>(&older)) record.*std::get<double R::*>(field.Member) = *value;
    else if (const auto* source = std::get_if<int32_t R::*>(&older))
        record.*std::get<double R::*>(field.Member) = record.**source;
}

// Reads the fields a file of version stores from line on and moves line past them; the others take their default.
template <auto& Fields, class R>
void ReadRecord(const TLineBuffer& buffer, int& line, R& record, int32_t version = cMapVersion)
{
    ForEachField<Fields>([&](auto i) {
        constexpr TFieldKind kind = Fields[i].Kind;
        if (version < Fields[i].Since) {
            SetDefault(record, Fields[i]);
            return;
        }
        auto& value = record.*cMemberOf<Fields, i>;
        if constexpr (kind == fkInt) value = buffer.ReadIntLine(line);
        else if constexpr (kind == fkBool) value = buffer.ReadBoolLine(line);
        else if constexpr (kind == fkText) value = buffer.Line(line);
        else if constexpr (kind == fkReal) value = buffer.ReadFloatLine(line);
        else if constexpr (kind == fkLenientReal) value = buffer.ReadLenientFloatLine(line);
        else if constexpr (kind == fkColour) value = buffer.ReadIntLine(line) / cColourScale;
        else value = buffer.ReadIntLine(line) / cAttenuationScale;
        ++line;
    });
}

template <auto& Fields, class TTable>
void WriteTable(TLineBuffer& buffer, const TTable& table, const std::function<void()>& step)
{
    for (const auto& record : table) {
        WriteRecord<Fields>(buffer, record);
        if (step) step();
    }
}

template <auto& Fields, class TTable>
void ReadTable(const TLineBuffer& buffer, int& line, TTable& table, int32_t version, const std::function<void()>& step)
{
    for (auto& record : table) {
        ReadRecord<Fields>(buffer, line, record, version);
        if (step) step();
    }
}

template <class R>
void RestoreFields(R& record, const R& before, const R& after, std::span<const TField<R>> fields)
{
    for (const TField<R>& field : fields)
        std::visit(
            [&](auto member) {
                if (record.*member == after.*member) record.*member = before.*member;
            },
            field.Member);
}

// Calls f(member of level, its global) for everything a level holds.
template <class F> void ForEachLevelMember(TLevelData& level, F&& f)
{
    f(level.mapid, mapid);
    f(level.mapname, mapname);
    f(level.mapmaxx, mapmaxx);
    f(level.mapmaxy, mapmaxy);
    f(level.envindex, envindex);
    f(level.startx, startx);
    f(level.starty, starty);
    f(level.exitx, exitx);
    f(level.exity, exity);
    f(level.startdir, startdir);
    f(level.mapspare, mapspare);
    f(level.skyboxno, skyboxno);
    f(level.rndons, rndons);
    f(level.levelgrid, levelgrid);
    f(level.freesprites, freesprites);
    f(level.mapfreemeshes, mapfreemeshes);
    f(level.freemeshes, freemeshes);
    f(level.levellights, levellights);
    f(level.wanderers, wanderers);
    f(level.mapmonsters, mapmonsters);
    f(level.playerlight, playerlightdata);
}

// The highest grid index a map may use.
constexpr int cHighestIndex = 99;

// Why a level's header cannot be stored: the header value at fault (an index into cHeaderFields) and the reason.
struct THeaderFault {
    int Field;
    std::string Reason;
};

std::optional<THeaderFault> HeaderFault(const TLevelData& level)
{
    if (level.mapmaxx < 0 || level.mapmaxx > cHighestIndex)
        return THeaderFault{0, Format("the highest x %d is outside 0..%d", {level.mapmaxx, cHighestIndex})};
    if (level.mapmaxy < 0 || level.mapmaxy > cHighestIndex)
        return THeaderFault{1, Format("the highest y %d is outside 0..%d", {level.mapmaxy, cHighestIndex})};
    const std::string start = Format("the start cell (%d, %d) lies outside the grid", {level.startx, level.starty});
    if (level.startx < 0 || level.startx > level.mapmaxx) return THeaderFault{3, start};
    if (level.starty < 0 || level.starty > level.mapmaxy) return THeaderFault{4, start};
    return std::nullopt;
}

std::string MapFolderPath(const std::string& id)
{
    return GamePath("\\levels\\" + id + "\\");
}

// The files of a map's folder that the readers below read, by their names; a cell's file has the cell prefix (x, "_",
// y) after its prefix or before its suffix.
const char* const cMonsterListFile = "monsterlist.txt";
const char* const cSkyboxFile = "skybox.txt";
const char* const cLightFile = "lightdata.txt";
const char* const cMapNamePrefix = "mapname_";
// The cell side files of an older map that hold one text field each, and the one of the cell's mesh.
const std::pair<std::string_view, std::string lcell::*> cCellOverrideFiles[] = {
    {"_w.txt", &lcell::wco}, {"_f.txt", &lcell::fco}, {"_c.txt", &lcell::cco}, {"_fo.txt", &lcell::fmo}};
constexpr std::string_view cCellMeshFile = "_mo.txt";
// The scripts of a cell that play runs: when it is activated, when it is searched.
constexpr std::string_view cCellScriptPrefixes[] = {"script_", "sscript_"};

void ReadMonsterList(const std::string& id, TBoundedTable<bool, 0, 100>& list)
{
    const std::string fileName = MapFolderPath(id) + cMonsterListFile;
    if (!DataFileExists(fileName)) {
        list.Fill(true);
        return;
    }
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);
    for (int32_t i = list.Low(); i <= list.High(); ++i) list[i] = buffer.ReadBoolLine(i);
}

// The display name from the name file of the game's language; the map id when that cannot be read.
std::string ReadMapName(const std::string& id)
{
    try {
        TLineBuffer buffer;
        buffer.LoadFromFile(MapFolderPath(id) + MapNameFileName(lng));
        return buffer.ReadTextLine(0);
    } catch (const EGameDataError&) {
        return id;
    }
}

int32_t ReadSkyboxNo(const std::string& id)
{
    const std::string fileName = MapFolderPath(id) + cSkyboxFile;
    if (!DataFileExists(fileName)) return 0;
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);
    return buffer.ReadIntLine(0);
}

// The map's own light; without its file the default one, which the log says.
playerlightvalues ReadPlayerLight(const std::string& id)
{
    const std::string fileName = MapFolderPath(id) + cLightFile;
    if (DataFileExists(fileName)) return ReadLightData(fileName);
    GameLog("The map " + (id.empty() ? std::string("without an id") : "\"" + id + "\"") +
            " has no lightdata.txt: its player light is levels/defaultlightdata.txt's");
    return DefaultPlayerLight();
}

// levelbusy for the length of a map read or write, cleared however it ends.
class TLevelBusy {
public:
    TLevelBusy(bool saving)
    {
        levelbusy = true;
        levelsaving = saving;
    }
    ~TLevelBusy() { levelbusy = false; }
    TLevelBusy(const TLevelBusy&) = delete;
    TLevelBusy& operator=(const TLevelBusy&) = delete;
};

// The map file's lines into level, from the version line on; returns the file's version.
int32_t ReadMapLines(const TLineBuffer& buffer, TLevelData& level, const TMapProgress& progress)
{
    int line = 0;
    int32_t version = 0;
    if (TryStrToInt(buffer.Line(0), version) && version != 0) ++line;
    if (version < 0 || version > cMapVersion)
        throw EGameDataError(Format("%s: map version %d cannot be read (this program reads versions 0 to %d)",
                                    {buffer.FileName(), version, cMapVersion}));

    level.mapid = buffer.ReadTextLine(line);
    if (!IsFolderName(level.mapid))
        buffer.LineError(line, "the map id " + TLineBuffer::Quoted(level.mapid) + " is not a folder name");
    ++line;
    level.mapname = ReadMapName(level.mapid);
    const std::function<void()> step = [&] {
        if (progress) progress(level.mapname);
    };
    step();

    const int headerLine = line;
    ReadRecord<cHeaderFields>(buffer, line, level);
    if (const auto fault = HeaderFault(level)) buffer.LineError(headerLine + fault->Field, fault->Reason);
    if (level.startdir < 0 || level.startdir > 3) level.startdir = 0;
    if (version >= cRndonsSince)
        for (std::string& name : level.rndons) name = buffer.ReadTextLine(line++);
    else
        level.rndons = defrndons;

    // Cells are placed by the loops: the coordinates the file gives are read but not used.
    for (int32_t x = 0; x <= level.mapmaxx; ++x)
        for (int32_t y = 0; y <= level.mapmaxy; ++y) {
            buffer.ReadIntLine(line++);
            buffer.ReadIntLine(line++);
            lcell& cell = level.levelgrid[x][y];
            ReadRecord<cCellFields>(buffer, line, cell, version);
            cell.x = x;
            cell.y = y;
            step();
        }
    ReadTable<cFreeSpriteFields>(buffer, line, level.freesprites, version, step);
    if (version >= cFreeMeshesSince)
        ReadTable<cFreeMeshFields>(buffer, line, level.mapfreemeshes, version, step);
    if (version >= cLightsSince) ReadTable<cLightFields>(buffer, line, level.levellights, version, {});
    if (version >= cWanderersSince) ReadTable<cWandererFields>(buffer, line, level.wanderers, version, {});
    level.freemeshes = level.mapfreemeshes;
    return version;
}

// The file of a cell's side files that ends in suffix: the cell prefix is x, "_" and y.
std::string CellFilePath(const std::string& id, int32_t x, int32_t y, std::string_view suffix)
{
    return MapFolderPath(id) + Format("%d_%d", {x, y}) + std::string(suffix);
}

// Reads line 0 of the cell's side file into value; empty when there is no such file.
void ReadCellOverride(const std::string& id, int32_t x, int32_t y, std::string_view suffix, std::string& value)
{
    const std::string fileName = CellFilePath(id, x, y, suffix);
    value.clear();
    if (!DataFileExists(fileName)) return;
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);
    value = buffer.ReadTextLine(0);
}

// The cell's overrides from the side files of map id, which older maps keep beside the map file.
void ReadCellSideFiles(const std::string& id, int32_t x, int32_t y, lcell& cell)
{
    for (const auto& [suffix, field] : cCellOverrideFiles) ReadCellOverride(id, x, y, suffix, cell.*field);

    const std::string fileName = CellFilePath(id, x, y, cCellMeshFile);
    cell.wmo.clear();
    cell.ta = cell.ra = cell.pa = cell.dx = cell.dy = cell.dz = 0;
    if (!DataFileExists(fileName)) return;
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);
    cell.wmo = buffer.ReadTextLine(0);
    // Line 1 holds the word "null", which is not read.
    try {
        int line = 2;
        for (int32_t* value : {&cell.ta, &cell.ra, &cell.pa, &cell.dx, &cell.dy, &cell.dz})
            *value = buffer.ReadIntLine(line++);
        cell.fwm = buffer.ReadBoolLine(line);
    } catch (const EGameDataError&) {
        cell.ta = cell.ra = cell.pa = cell.dx = cell.dy = cell.dz = 0;
        cell.fwm = false;
    }
}

// Writes the lines as the cell's side file; a map id or letter that is not a plain name (logged), or any failure
// to write (a missing map folder), leaves no file.
void WriteCellFile(int32_t x, int32_t y, std::string_view suffix, const TLineBuffer& buffer)
{
    if (mapid.empty() || !IsFolderName(mapid) || !IsFolderName(suffix)) {
        GameLog(Format("No side file written for cell (%d, %d): the map id %s is not a folder name",
                       {x, y, TLineBuffer::Quoted(mapid)}));
        return;
    }
    try {
        buffer.SaveToFile(CellFilePath(mapid, x, y, suffix));
    } catch (const Exception&) {
    }
}

} // namespace

bool IsFolderName(std::string_view name)
{
    // A control byte (a NUL among them) would cut the path short or garble it wherever it is shown.
    const auto leaves = [](char c) {
        return c == '\\' || c == '/' || static_cast<unsigned char>(c) < 0x20 || c == '\x7f';
    };
    return std::none_of(name.begin(), name.end(), leaves) && name != "." && name != "..";
}

void RestoreStoredFields(lcell& record, const lcell& before, const lcell& after)
{
    RestoreFields<lcell>(record, before, after, cCellFields);
}

void RestoreStoredFields(wanderer& record, const wanderer& before, const wanderer& after)
{
    RestoreFields<wanderer>(record, before, after, cWandererFields);
}

void RestoreStoredFields(freesprite& record, const freesprite& before, const freesprite& after)
{
    RestoreFields<freesprite>(record, before, after, cFreeSpriteFields);
}

void RestoreStoredFields(lightslot& record, const lightslot& before, const lightslot& after)
{
    RestoreFields<lightslot>(record, before, after, cLightFields);
}

void SwapLevelData(TLevelData& level)
{
    ForEachLevelMember(level, [](auto& member, auto& global) {
        using std::swap;
        swap(member, global);
    });
}

namespace {

// The level the globals lend themselves to: it holds the globals' tables while lent, whatever blocks are left over
// otherwise.
TLevelData& LentLevel()
{
    static TLevelData lent;
    return lent;
}

// The globals lent to LentLevel() while it lives, back in place however its scope ends.
struct TLend {
    TLend() { SwapLevelData(LentLevel()); }
    ~TLend() { SwapLevelData(LentLevel()); }
    TLend(const TLend&) = delete;
    TLend& operator=(const TLend&) = delete;
};

} // namespace

void WithCurrentLevel(const std::function<void(TLevelData&)>& f)
{
    const TLend lend;
    f(LentLevel());
}

TLevelData CurrentLevelData()
{
    // Made as a copy of the lent level: a level made first and assigned would make every cell twice.
    const TLend lend;
    return LentLevel();
}

void ClearLevelTables(TLevelData& level)
{
    level.mapid.clear();
    for (auto& column : level.levelgrid)
        for (lcell& cell : column) {
            cell.wall = cell.floor = cell.ceil = cell.passable = cell.trap = cell.chest = cell.door = false;
            cell.outdoors = cell.fwm = cell.shcast = cell.grass = false;
            cell.spritename = "0";
            cell.wco.clear();
            cell.fco.clear();
            cell.cco.clear();
            cell.traptype = cell.power = cell.doorface = cell.chestno = cell.doorno = 0;
            cell.ta = cell.ra = cell.pa = cell.dx = cell.dy = cell.dz = 0;
            cell.blockx1 = cell.blockx2 = cell.blocky1 = cell.blocky2 = 0;
            cell.lgroup = cell.visarea = cell.visarea2 = 0;
            cell.textid = -1;
        }
    for (int32_t x = 0; x <= level.mapmaxx; ++x)
        for (int32_t y = 0; y <= level.mapmaxy; ++y) {
            lcell& cell = level.levelgrid[x][y];
            cell.x = x;
            cell.y = y;
            cell.wall = x == 0 || y == 0 || x == level.mapmaxx || y == level.mapmaxy;
            cell.passable = !cell.wall;
            cell.floor = cell.ceil = cell.passable;
        }
    for (freesprite& sprite : level.freesprites) {
        sprite.enabled = false;
        sprite.name.clear();
        sprite.x = sprite.y = sprite.w = sprite.h = 0;
    }
    for (freemesh& mesh : level.freemeshes) {
        mesh.enabled = false;
        mesh.name.clear();
        mesh.texture.clear();
        mesh.x = mesh.y = mesh.z = mesh.ta = mesh.ra = mesh.pa = 0;
        mesh.sx = mesh.sy = mesh.sz = mesh.fdx = mesh.fdy = mesh.fdz = mesh.bhv = 0;
        mesh.fire = false;
    }
    level.mapfreemeshes = level.freemeshes;
    for (wanderer& roamer : level.wanderers) {
        roamer.enabled = false;
        roamer.x = roamer.y = roamer.behav = 0;
        roamer.mtype = -1;
    }
    for (lightslot& light : level.levellights) light.shining = false;
}

TLevelData ReadMapFile(const std::string& fileName, const TMapProgress& progress)
{
    // An old map asks for five side files a cell, mostly missing: its folder is listed once instead.
    const TDataFolderPass pass;
    if (progress) progress({});
    // The file first: one that cannot be read costs no copy of the level.
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);

    TLevelData level = CurrentLevelData();
    level.mapmaxx = level.mapmaxy = cHighestIndex;
    ClearLevelTables(level);
    level.mapname.clear();
    const int32_t version = ReadMapLines(buffer, level, progress);
    level.skyboxno = ReadSkyboxNo(level.mapid);
    if (version < cCellOverridesSince && !level.mapid.empty())
        for (int32_t x = 0; x <= level.mapmaxx; ++x)
            for (int32_t y = 0; y <= level.mapmaxy; ++y) {
                ReadCellSideFiles(level.mapid, x, y, level.levelgrid[x][y]);
                if (progress) progress(level.mapname);
            }
    level.playerlight = ReadPlayerLight(level.mapid);
    ReadMonsterList(level.mapid, level.mapmonsters);
    return level;
}

std::function<void(bool envchanged)> OnMapLoaded;

void LoadMap(const std::string& fileName, const TMapProgress& progress)
{
    const int32_t previousenv = envindex;
    {
        TLevelBusy busy(false);
        TLevelData level = ReadMapFile(fileName, progress);
        SwapLevelData(level);
        ForgetPlay();
        explored.Clear();
        camsnap = true;
    }
    if (OnMapLoaded) OnMapLoaded(envindex != previousenv);
}

namespace {

// A level as a version-22 map file, replaced atomically: when design, the level as designed, with mapfreemeshes;
// otherwise the level in play, with freemeshes. step runs before the cells and after each.
void WriteLevelFile(const std::string& fileName, const TLevelData& level, bool design, const std::function<void()>& step)
{
    if (const auto fault = HeaderFault(level)) throw EGameDataError(fileName + ": " + fault->Reason);
    if (!IsFolderName(level.mapid))
        throw EGameDataError(fileName + ": the map id " + TLineBuffer::Quoted(level.mapid) + " is not a folder name");
    if (step) step();

    TLineBuffer buffer;
    // A cell's 42 lines take about 4 bytes each; the sections after the cells are small beside them.
    buffer.Reserve(std::size_t(level.mapmaxx + 1) * std::size_t(level.mapmaxy + 1) * 42 * 4 + 65536);
    buffer.WriteIntLine(cMapVersion);
    buffer.WriteTextLine(level.mapid);
    WriteRecord<cHeaderFields>(buffer, level);
    for (const std::string& name : level.rndons) buffer.WriteTextLine(name);
    for (int32_t x = 0; x <= level.mapmaxx; ++x)
        for (int32_t y = 0; y <= level.mapmaxy; ++y) {
            WriteRecord<cCellFields>(buffer, level.levelgrid[x][y], x, y);
            if (step) step();
        }
    WriteTable<cFreeSpriteFields>(buffer, level.freesprites, step);
    WriteTable<cFreeMeshFields>(buffer, design ? level.mapfreemeshes : level.freemeshes, step);
    WriteTable<cLightFields>(buffer, level.levellights, {});
    WriteTable<cWandererFields>(buffer, level.wanderers, {});
    buffer.SaveToFile(fileName);
}

// SaveMap's work while levelbusy is set.
void WriteMapFile(const std::string& fileName, bool saveb, const TMapProgress& progress)
{
    TLevelBusy busy(true);
    // The editor's save writes the level as designed, made apart from the state of play. The game's writes the
    // level in play: its globals are lent for the writing rather than copied, and are back in place while progress
    // runs.
    std::optional<TLend> lend;
    std::optional<TLevelData> designed;
    if (saveb) designed.emplace(DesignedLevelData());
    else lend.emplace();
    const TLevelData& level = designed ? *designed : LentLevel();
    std::function<void()> step;
    if (progress)
        step = [&] {
            const std::string name = level.mapname;
            std::optional<TLend> back;
            if (lend) back.emplace();
            progress(name);
        };
    WriteLevelFile(fileName, level, saveb, step);
}

} // namespace

void SaveMap(const std::string& fileName, bool saveb, const TMapProgress& progress)
{
    WriteMapFile(fileName, saveb, progress);
}

void ReadCellOverrides(int32_t i, int32_t j)
{
    if (mapid.empty()) return;
    lcell cell = levelgrid[i][j];
    ReadCellSideFiles(mapid, i, j, cell);
    levelgrid[i][j] = std::move(cell);
}

void WriteCellOverride(int32_t x, int32_t y, const std::string& orr, const std::string& letter)
{
    TLineBuffer buffer;
    buffer.WriteTextLine(orr);
    WriteCellFile(x, y, "_" + letter + ".txt", buffer);
}

void WriteCellMeshData(int32_t x, int32_t y)
{
    if (x < levelgrid.Low() || x > levelgrid.High() || y < levelgrid[x].Low() || y > levelgrid[x].High()) return;
    const lcell& cell = levelgrid[x][y];
    TLineBuffer buffer;
    buffer.WriteTextLine(cell.wmo);
    buffer.WriteTextLine("null");
    for (const int32_t value : {cell.ta, cell.ra, cell.pa, cell.dx, cell.dy, cell.dz}) buffer.WriteIntLine(value);
    buffer.WriteBoolLine(cell.fwm);
    WriteCellFile(x, y, "_mo.txt", buffer);
}

void LoadMonsterList()
{
    ReadMonsterList(mapid, mapmonsters);
}

namespace {

// The map's folder, made when it is missing.
std::string MadeMapFolder(const std::string& id)
{
    const std::string folder = MapFolderPath(id);
    if (!FileIOHooksAssigned()) ForceDirectories(folder);
    return folder;
}

std::string WriteMonsterList(const std::string& id, const TBoundedTable<bool, 0, 100>& list)
{
    TLineBuffer buffer;
    for (const bool allowed : list) buffer.WriteBoolLine(allowed);
    const std::string fileName = MadeMapFolder(id) + cMonsterListFile;
    buffer.SaveToFile(fileName);
    return fileName;
}

} // namespace

void SaveMonsterList()
{
    WriteMonsterList(mapid, mapmonsters);
}

std::string MapNameFileName(const std::string& language) { return cMapNamePrefix + language + ".txt"; }

std::string LevelFileKind(std::string_view name)
{
    // The readers find a file in any letter case.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    const std::string_view file = lower;
    // Whether the file is prefix + middle + suffix with a middle that fits.
    const auto framed = [file](std::string_view prefix, std::string_view suffix, auto fits) {
        return file.size() >= prefix.size() + suffix.size() && file.starts_with(prefix) && file.ends_with(suffix) &&
               fits(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
    };
    // A cell prefix: x, "_", y, both in decimal.
    const auto cell = [](std::string_view middle) {
        const std::size_t bar = middle.find('_');
        const auto digits = [](std::string_view part) {
            return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        };
        return bar != std::string_view::npos && digits(middle.substr(0, bar)) && digits(middle.substr(bar + 1));
    };
    const auto any = [](std::string_view) { return true; };
    if (file == cMonsterListFile) return "monster list";
    if (file == cSkyboxFile) return "sky box";
    if (file == cLightFile) return "light";
    if (framed(cMapNamePrefix, ".txt", any)) return "name";
    if (framed(cCellScriptPrefixes[0], ".txt", cell)) return "cell script";
    if (framed(cCellScriptPrefixes[1], ".txt", cell)) return "search script";
    for (const auto& [suffix, field] : cCellOverrideFiles)
        if (framed("", suffix, cell)) return "cell side file";
    if (framed("", cCellMeshFile, cell)) return "cell side file";
    return {};
}

playerlightvalues ReadLightData(const std::string& fileName)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fileName);
    const auto read = [&](int line, const char* kind, double scale) {
        return ReadNumberLine(buffer, line, TNumberFile::Light, kind) / scale;
    };
    playerlightvalues light;
    light.ca = read(0, "attenuation", cAttenuationScale);
    light.la = read(1, "attenuation", cAttenuationScale);
    light.qa = read(2, "attenuation", cAttenuationScale);
    light.dr = read(3, "colour", cColourScale);
    light.dg = read(4, "colour", cColourScale);
    light.db = read(5, "colour", cColourScale);
    return light;
}

playerlightvalues DefaultPlayerLight()
{
    try {
        return ReadLightData(GamePath("\\levels\\defaultlightdata.txt"));
    } catch (const EGameDataError& e) {
        GameLog(e.Message() + "; the built-in player light is used");
        return playerlightvalues{};
    }
}

void WriteLightData(const std::string& fileName, const playerlightvalues& light)
{
    TLineBuffer buffer;
    // A value ReadLightData would refuse is not written: the write fails instead, naming it.
    int line = 0;
    const auto write = [&](double value, const char* kind, double scale) {
        const int32_t stored = ScaledInteger(value, scale);
        CheckNumberValue(fileName, line++, TNumberFile::Light, kind, stored);
        buffer.WriteIntLine(stored);
    };
    for (const double value : {light.ca, light.la, light.qa}) write(value, "attenuation", cAttenuationScale);
    for (const double value : {light.dr, light.dg, light.db}) write(value, "colour", cColourScale);
    buffer.SaveToFile(fileName);
}
