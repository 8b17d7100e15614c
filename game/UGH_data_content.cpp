// Content files: cards, perks, characters (monsters and the saved player) and items.
#include "UGH_data.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <optional>
#include <span>
#include <variant>

namespace {

// One line of a content file. A guarded line that is missing or does not read takes its default; so does every
// line of its group (group > 0) at once. An unguarded line that does not read raises, and the reader decides
// whether that ends the read or fails it.
template <class R> struct TContentField {
    std::variant<int32_t R::*, bool R::*, std::string R::*> Member;
    std::string_view Name = {}; // the member's name, which its range goes by
    bool Guarded = false;
    int32_t Default = 0;
    int Group = 0;
    const char* TextDefault = "";       // a missing text line
    int32_t R::* DefaultFrom = nullptr; // takes another field's value instead of Default
    // A value the game works out from others when it loads a file it wrote itself (the saved player's attributes
    // with their bonuses): its range is not checked there, as a worn item's bonus may take it below it.
    bool Derived = false;
};

template <class R> constexpr TContentField<R> Int(int32_t R::* member, std::string_view name) { return {member, name}; }
template <class R> constexpr TContentField<R> Bool(bool R::* member) { return {member}; }
template <class R> constexpr TContentField<R> Text(std::string R::* member) { return {member}; }
template <class R> constexpr TContentField<R> Derived(int32_t R::* member, std::string_view name)
{
    TContentField<R> field{member, name};
    field.Derived = true;
    return field;
}
template <class R>
constexpr TContentField<R> IntOr(int32_t R::* member, std::string_view name, int32_t value, int group = 0)
{
    return {member, name, true, value, group};
}

// The ranges a record's numbers are checked against.
template <class R> constexpr TNumberFile cNumberFile = TNumberFile::Card;
template <> constexpr TNumberFile cNumberFile<character> = TNumberFile::Character;
template <> constexpr TNumberFile cNumberFile<loot> = TNumberFile::Item;
template <> constexpr TNumberFile cNumberFile<perk> = TNumberFile::Perk;

const TContentField<card> cCardFields[] = {
    Text(&card::name), Bool(&card::active), Int(&card::mc, "mc"), Int(&card::hpc, "hpc"), Int(&card::dmgph, "dmgph"),
    Int(&card::dmgperc, "dmgperc"), Int(&card::addhp, "addhp"), Int(&card::addmp, "addmp"),
    Int(&card::addeffect, "addeffect"), Int(&card::efflgth, "efflgth"), Int(&card::govskill, "govskill"),
    Int(&card::bont, "bont"), Int(&card::bonam, "bonam"), Bool(&card::accum), Bool(&card::monly),
    IntOr(&card::effstrgth, "effstrgth", 0), IntOr(&card::effdir, "effdir", 0),
    IntOr(&card::consumes, "consumes", -1), {&card::mindam, "mindam", true, 0, 0, "", &card::dmgph},
    IntOr(&card::element, "element", 0), {&card::sound, {}, true, 0, 0, "0"}, Bool(&card::AOE),
};

// recar before recmg and addar before addmg, unlike the record.
const TContentField<perk> cPerkFields[] = {
    Bool(&perk::enabled), Text(&perk::name), Int(&perk::recst, "recst"), Int(&perk::recagi, "recagi"),
    Int(&perk::recin, "recin"), Int(&perk::recend, "recend"), Int(&perk::recsw, "recsw"), Int(&perk::recbw, "recbw"),
    Int(&perk::recar, "recar"), Int(&perk::recmg, "recmg"), Int(&perk::recperk, "recperk"),
    Int(&perk::addst, "addst"), Int(&perk::addagi, "addagi"), Int(&perk::addin, "addin"),
    Int(&perk::addend, "addend"), Int(&perk::addsw, "addsw"), Int(&perk::addbw, "addbw"), Int(&perk::addar, "addar"),
    Int(&perk::addmg, "addmg"), Int(&perk::addcoded, "addcoded"), IntOr(&perk::recrace, "recrace", -1),
    IntOr(&perk::addcard, "addcard", -1),
};

// A character file is its head, the spell book, spec, the perks and its tail. Magic comes before armor.
const TContentField<character> cCharacterHead[] = {
    Text(&character::name),
    Int(&character::lvl, "lvl"),
    Bool(&character::boss),
    Derived(&character::strength, "strength"),
    Derived(&character::intelligence, "intelligence"),
    Derived(&character::speed, "speed"),
    Derived(&character::endurance, "endurance"),
    Derived(&character::sword, "sword"),
    Derived(&character::bow, "bow"),
    Derived(&character::magic, "magic"),
    Derived(&character::armor, "armor"),
};
const TContentField<character> cCharacterSpec[] = {Int(&character::spec, "spec")};
const TContentField<character> cCharacterTail[] = {
    IntOr(&character::element, "element", 0), IntOr(&character::loot, "loot", -1, 1),
    IntOr(&character::lootchance, "lootchance", 50, 1), IntOr(&character::jrn, "jrn", 0),
    IntOr(&character::w_wd, "w_wd", 20, 2), IntOr(&character::w_ht, "w_ht", 20, 2),
    IntOr(&character::w_zs, "w_zs", 0, 2),
};

// lb_mg before lb_bw, unlike the record.
const TContentField<loot> cItemFields[] = {
    Text(&loot::name), Int(&loot::id, "id"), Int(&loot::count, "count"), Int(&loot::p, "p"),
    Int(&loot::lb_str, "lb_str"), Int(&loot::lb_int, "lb_int"), Int(&loot::lb_spd, "lb_spd"),
    Int(&loot::lb_end, "lb_end"), Int(&loot::lb_sw, "lb_sw"), Int(&loot::lb_mg, "lb_mg"), Int(&loot::lb_bw, "lb_bw"),
    Int(&loot::lb_ar, "lb_ar"), Int(&loot::lb_crd, "lb_crd"), IntOr(&loot::itmtype, "itmtype", 0),
    IntOr(&loot::l_armor, "l_armor", 0), IntOr(&loot::crf1, "crf1", -1), IntOr(&loot::crf2, "crf2", -1),
    IntOr(&loot::l_hat, "l_hat", -1), Bool(&loot::nohair), IntOr(&loot::rq_str, "rq_str", 0),
    IntOr(&loot::rq_int, "rq_int", 0), IntOr(&loot::rq_spd, "rq_spd", 0), IntOr(&loot::rq_end, "rq_end", 0),
    IntOr(&loot::rq_sw, "rq_sw", 0), IntOr(&loot::rq_mg, "rq_mg", 0), IntOr(&loot::rq_bw, "rq_bw", 0),
    IntOr(&loot::rq_ar, "rq_ar", 0), IntOr(&loot::rq_perk, "rq_perk", -1), IntOr(&loot::rq_item, "rq_item", -1),
    IntOr(&loot::rq_spec, "rq_spec", -1),
};

template <class R> void SetDefault(R& record, const TContentField<R>& field)
{
    if (const auto* member = std::get_if<std::string R::*>(&field.Member)) record.**member = field.TextDefault;
    else if (const auto* member = std::get_if<int32_t R::*>(&field.Member))
        record.**member = field.DefaultFrom ? record.*field.DefaultFrom : field.Default;
}

// The line defaults, so that fields a read does not reach hold them too (a copied default takes its field's
// value when the read has it).
template <class R> void SetDefaults(R& record, std::span<const TContentField<R>> fields)
{
    for (const TContentField<R>& field : fields)
        if (field.Guarded) SetDefault(record, field);
}

// A line of a file written whole by the game: present, and a number where one is stored (a Boolean may also be
// True or False).
void CheckWholeLine(const TLineBuffer& buffer, int line, bool boolean)
{
    if (line >= buffer.Count()) buffer.LineError(line, "missing: the file is cut short");
    if (boolean && (SameText(buffer.Line(line), "True") || SameText(buffer.Line(line), "False"))) return;
    int32_t value = 0;
    if (boolean && !TryStrToInt(buffer.Line(line), value))
        buffer.LineError(line, TLineBuffer::Quoted(buffer.Line(line)) + " is not a valid boolean value");
}

// Reads one field; whole: of a file the game wrote itself.
template <class R>
void ReadField(const TLineBuffer& buffer, int line, R& record, const TContentField<R>& field, bool whole)
{
    if (const auto* member = std::get_if<int32_t R::*>(&field.Member)) {
        record.**member = whole && field.Derived ? buffer.ReadIntLine(line)
                                                 : ReadNumberLine(buffer, line, cNumberFile<R>, field.Name);
    } else if (const auto* member = std::get_if<bool R::*>(&field.Member)) {
        record.**member = buffer.ReadBoolLine(line);
    } else if (field.Guarded && line >= buffer.Count()) SetDefault(record, field);
    else record.*std::get<std::string R::*>(field.Member) = buffer.ReadTextLine(line);
}

// Reads the fields from line on and moves line past them; an unguarded line that does not read raises, and so
// does every line of a file the game wrote whole itself (whole).
template <class R>
void ReadFields(const TLineBuffer& buffer, int& line, R& record, std::span<const TContentField<R>> fields,
                bool whole = false)
{
    for (std::size_t i = 0; i < fields.size(); ++i, ++line) {
        const TContentField<R>& field = fields[i];
        if (whole) CheckWholeLine(buffer, line, std::holds_alternative<bool R::*>(field.Member));
        if (!field.Guarded || whole) {
            ReadField(buffer, line, record, field, whole);
            continue;
        }
        try {
            ReadField(buffer, line, record, field, whole);
        } catch (const ENumberRangeError&) {
            throw;
        } catch (const EGameDataError&) {
            // The whole group takes its defaults, the lines of it already read included.
            std::size_t first = i, last = i;
            while (field.Group && first > 0 && fields[first - 1].Group == field.Group) --first;
            while (field.Group && last + 1 < fields.size() && fields[last + 1].Group == field.Group) ++last;
            for (std::size_t k = first; k <= last; ++k) SetDefault(record, fields[k]);
            line += static_cast<int>(last - i);
            i = last;
        }
    }
}

template <class R> void WriteFields(TLineBuffer& buffer, const R& record, std::span<const TContentField<R>> fields)
{
    for (const TContentField<R>& field : fields) {
        if (const auto* member = std::get_if<int32_t R::*>(&field.Member)) buffer.WriteIntLine(record.**member);
        else if (const auto* member = std::get_if<bool R::*>(&field.Member)) buffer.WriteBoolLine(record.**member);
        else buffer.WriteTextLine(record.*std::get<std::string R::*>(field.Member));
    }
}

template <class TTable> void ReadBools(const TLineBuffer& buffer, int& line, TTable& table, bool whole)
{
    for (bool& value : table) {
        if (whole) CheckWholeLine(buffer, line, true);
        value = buffer.ReadBoolLine(line++);
    }
}

template <class TTable> void WriteBools(TLineBuffer& buffer, const TTable& table)
{
    for (const bool value : table) buffer.WriteBoolLine(value);
}

void LogEndedRead(const EGameDataError& e, std::string_view outcome)
{
    GlobalLogSession()->LogWarning(e.Message() + ": " + std::string(outcome));
}

// Reads a record of one field table from its file. A line without a default that does not read ends the read:
// its error comes back (none when every line read). A number outside its range raises.
template <class R>
std::optional<EGameDataError> ReadContentFile(const std::string& fn, R& record, std::span<const TContentField<R>> fields)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    SetDefaults(record, fields);
    int line = 0;
    try {
        ReadFields(buffer, line, record, fields);
    } catch (const ENumberRangeError&) {
        throw;
    } catch (const EGameDataError& e) {
        return e;
    }
    return std::nullopt;
}

template <class R> void WriteContentFile(const std::string& fn, const R& record, std::span<const TContentField<R>> fields)
{
    TLineBuffer buffer;
    WriteFields(buffer, record, fields);
    buffer.SaveToFile(fn);
}

} // namespace

std::optional<std::string> OverrideName(const std::string& fileName)
{
    if (!HookedFileExists(fileName)) return std::nullopt;
    try {
        TLineBuffer buffer;
        buffer.LoadFromFile(fileName);
        if (buffer.Count() > 0) return buffer.ReadTextLine(0);
    } catch (const EGameDataError& e) {
        LogEndedRead(e, "the name is kept");
    }
    return std::nullopt;
}

card LoadCard(const std::string& fn, const std::string& loc)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    card cts;
    SetDefaults<card>(cts, cCardFields);
    int line = 0;
    ReadFields<card>(buffer, line, cts, cCardFields);
    cts.enabled = true;
    const std::string fileName = ExtractFileName(fn);
    const std::string id = fileName.substr(0, fileName.find('.'));
    if (auto name = OverrideName(GamePath("\\text\\" + loc + "\\overrides\\spells\\" + id + ".txt")))
        cts.name = std::move(*name);
    return cts;
}

void SaveCard(const card& cts, const std::string& fn)
{
    WriteContentFile<card>(fn, cts, cCardFields);
}

perk LoadPerk(int32_t pid, const std::string& fn)
{
    perk pts;
    pts.id = pid;
    if (const auto ended = ReadContentFile<perk>(fn, pts, cPerkFields)) {
        LogEndedRead(*ended, "the perk is disabled");
        pts.enabled = false;
    }
    return pts;
}

void SavePerk(int32_t pid, const std::string& fn)
{
    WriteContentFile<perk>(fn, perks[pid], cPerkFields);
}

namespace {

// Reads a character file; a line without a default that does not read raises, and with whole any line that is
// missing or not what the game writes.
character ReadCharacter(const std::string& fn, bool whole)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    character cts;
    SetDefaults<character>(cts, cCharacterTail);
    int line = 0;
    ReadFields<character>(buffer, line, cts, cCharacterHead, whole);
    ReadBools(buffer, line, cts.spellbook, whole);
    ReadFields<character>(buffer, line, cts, cCharacterSpec, whole);
    ReadBools(buffer, line, cts.perks, whole);
    ReadFields<character>(buffer, line, cts, cCharacterTail, whole);
    cts.oname = cts.name;
    return cts;
}

} // namespace

character LoadChar(const std::string& fn)
{
    return ReadCharacter(fn, false);
}

character LoadSavedChar(const std::string& fn)
{
    return ReadCharacter(fn, true);
}

void SaveChar(const character& cts, const std::string& fn)
{
    TLineBuffer buffer;
    WriteFields<character>(buffer, cts, cCharacterHead);
    WriteBools(buffer, cts.spellbook);
    WriteFields<character>(buffer, cts, cCharacterSpec);
    WriteBools(buffer, cts.perks);
    WriteFields<character>(buffer, cts, cCharacterTail);
    buffer.SaveToFile(fn);
}

loot LoadLoot(const std::string& fn)
{
    loot lts;
    if (const auto ended = ReadContentFile<loot>(fn, lts, cItemFields)) throw *ended;
    const std::string overridename = extractitemoverridename(lng, lts.id);
    lts.overridename = overridename == "-nil-" ? lts.name : overridename;
    return lts;
}

void SaveLoot(const loot& lts, const std::string& fn)
{
    WriteContentFile<loot>(fn, lts, cItemFields);
}

std::string extractitemoverridename(const std::string& language, int32_t id)
{
    return OverrideName(GamePath("\\text\\" + language + "\\overrides\\items\\" + IntToStr(id) + ".txt"))
        .value_or("-nil-");
}
