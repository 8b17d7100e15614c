// Content files: cards, perks, characters (monsters and the saved player) and items.
#include "UGH_data.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "ZODLog.h"

#include <optional>
#include <span>
#include <variant>

namespace {

// One line of a content file. Every line must be there and read as its value: a file that stops early, or holds
// a word where a number goes, is refused naming the line, as a record of defaults would play as something the
// author never made.
template <class R> struct TContentField {
    std::variant<int32_t R::*, bool R::*, std::string R::*> Member;
    std::string_view Name = {}; // the member's name, which its range goes by
    // A value the game works out from others when it loads a file it wrote itself (the saved player's attributes
    // with their bonuses): its range is not checked there, as a worn item's bonus may take it below it.
    bool Derived = false;
};

template <class R> constexpr TContentField<R> Int(int32_t R::* member, std::string_view name) { return {member, name}; }
template <class R> constexpr TContentField<R> Bool(bool R::* member) { return {member}; }
template <class R> constexpr TContentField<R> Text(std::string R::* member) { return {member}; }
template <class R> constexpr TContentField<R> Derived(int32_t R::* member, std::string_view name)
{
    return {member, name, true};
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
    Int(&card::effstrgth, "effstrgth"), Int(&card::effdir, "effdir"), Int(&card::consumes, "consumes"),
    Int(&card::mindam, "mindam"), Int(&card::element, "element"), Text(&card::sound), Bool(&card::AOE),
};

// recar before recmg and addar before addmg, unlike the record.
const TContentField<perk> cPerkFields[] = {
    Bool(&perk::enabled), Text(&perk::name), Int(&perk::recst, "recst"), Int(&perk::recagi, "recagi"),
    Int(&perk::recin, "recin"), Int(&perk::recend, "recend"), Int(&perk::recsw, "recsw"), Int(&perk::recbw, "recbw"),
    Int(&perk::recar, "recar"), Int(&perk::recmg, "recmg"), Int(&perk::recperk, "recperk"),
    Int(&perk::addst, "addst"), Int(&perk::addagi, "addagi"), Int(&perk::addin, "addin"),
    Int(&perk::addend, "addend"), Int(&perk::addsw, "addsw"), Int(&perk::addbw, "addbw"), Int(&perk::addar, "addar"),
    Int(&perk::addmg, "addmg"), Int(&perk::addcoded, "addcoded"), Int(&perk::recrace, "recrace"),
    Int(&perk::addcard, "addcard"),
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
    Int(&character::element, "element"), Int(&character::loot, "loot"), Int(&character::lootchance, "lootchance"),
    Int(&character::jrn, "jrn"),         Int(&character::w_wd, "w_wd"), Int(&character::w_ht, "w_ht"),
    Int(&character::w_zs, "w_zs"),
};

// lb_mg before lb_bw, unlike the record.
const TContentField<loot> cItemFields[] = {
    Text(&loot::name), Int(&loot::id, "id"), Int(&loot::count, "count"), Int(&loot::p, "p"),
    Int(&loot::lb_str, "lb_str"), Int(&loot::lb_int, "lb_int"), Int(&loot::lb_spd, "lb_spd"),
    Int(&loot::lb_end, "lb_end"), Int(&loot::lb_sw, "lb_sw"), Int(&loot::lb_mg, "lb_mg"), Int(&loot::lb_bw, "lb_bw"),
    Int(&loot::lb_ar, "lb_ar"), Int(&loot::lb_crd, "lb_crd"), Int(&loot::itmtype, "itmtype"),
    Int(&loot::l_armor, "l_armor"), Int(&loot::crf1, "crf1"), Int(&loot::crf2, "crf2"), Int(&loot::l_hat, "l_hat"),
    Bool(&loot::nohair), Int(&loot::rq_str, "rq_str"), Int(&loot::rq_int, "rq_int"), Int(&loot::rq_spd, "rq_spd"),
    Int(&loot::rq_end, "rq_end"), Int(&loot::rq_sw, "rq_sw"), Int(&loot::rq_mg, "rq_mg"), Int(&loot::rq_bw, "rq_bw"),
    Int(&loot::rq_ar, "rq_ar"), Int(&loot::rq_perk, "rq_perk"), Int(&loot::rq_item, "rq_item"),
    Int(&loot::rq_spec, "rq_spec"),
};

// A line must be there; a Boolean one is an integer, True or False.
void CheckLine(const TLineBuffer& buffer, int line, bool boolean)
{
    if (line >= buffer.Count())
        buffer.LineError(line, Format("missing: the file stops after %d lines", {int64_t(buffer.Count())}));
    if (!boolean || SameText(buffer.Line(line), "True") || SameText(buffer.Line(line), "False")) return;
    int32_t value = 0;
    if (!TryStrToInt(buffer.Line(line), value))
        buffer.LineError(line, TLineBuffer::Quoted(buffer.Line(line)) + " is not a valid boolean value");
}

// Reads the fields from line on and moves line past them; saved: of a saved player, whose derived values are
// not checked against their ranges.
template <class R>
void ReadFields(const TLineBuffer& buffer, int& line, R& record, std::span<const TContentField<R>> fields,
                bool saved = false)
{
    for (const TContentField<R>& field : fields) {
        CheckLine(buffer, line, std::holds_alternative<bool R::*>(field.Member));
        if (const auto* member = std::get_if<int32_t R::*>(&field.Member)) {
            record.**member = saved && field.Derived ? buffer.ReadIntLine(line)
                                                     : ReadNumberLine(buffer, line, cNumberFile<R>, field.Name);
        } else if (const auto* member = std::get_if<bool R::*>(&field.Member)) {
            record.**member = buffer.ReadBoolLine(line);
        } else {
            record.*std::get<std::string R::*>(field.Member) = buffer.ReadTextLine(line);
        }
        ++line;
    }
}

// Writes the fields as lines from line on and moves line past them. A number outside its range raises instead
// (fn names the file): the file would not read back. Derived values are the saved player's own.
template <class R>
void WriteFields(TLineBuffer& buffer, const std::string& fn, int& line, const R& record,
                 std::span<const TContentField<R>> fields)
{
    for (const TContentField<R>& field : fields) {
        if (const auto* member = std::get_if<int32_t R::*>(&field.Member)) {
            if (!field.Derived) CheckNumberValue(fn, line, cNumberFile<R>, field.Name, record.**member);
            buffer.WriteIntLine(record.**member);
        } else if (const auto* member = std::get_if<bool R::*>(&field.Member)) {
            buffer.WriteBoolLine(record.**member);
        } else {
            buffer.WriteTextLine(record.*std::get<std::string R::*>(field.Member));
        }
        ++line;
    }
}

template <class TTable> void ReadBools(const TLineBuffer& buffer, int& line, TTable& table)
{
    for (bool& value : table) {
        CheckLine(buffer, line, true);
        value = buffer.ReadBoolLine(line++);
    }
}

template <class TTable> void WriteBools(TLineBuffer& buffer, int& line, const TTable& table)
{
    for (const bool value : table) buffer.WriteBoolLine(value);
    line += table.Length();
}

// Reads a record of one field table from its file, every line of it.
template <class R> void ReadContentFile(const std::string& fn, R& record, std::span<const TContentField<R>> fields)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    int line = 0;
    ReadFields(buffer, line, record, fields);
}

template <class R> void WriteContentFile(const std::string& fn, const R& record, std::span<const TContentField<R>> fields)
{
    TLineBuffer buffer;
    int line = 0;
    WriteFields(buffer, fn, line, record, fields);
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
        GlobalLogSession()->LogWarning(e.Message() + ": the name is kept");
    }
    return std::nullopt;
}

card LoadCard(const std::string& fn, const std::string& loc)
{
    card cts;
    ReadContentFile<card>(fn, cts, cCardFields);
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
    ReadContentFile<perk>(fn, pts, cPerkFields);
    return pts;
}

void SavePerk(int32_t pid, const std::string& fn)
{
    WriteContentFile<perk>(fn, perks[pid], cPerkFields);
}

namespace {

character ReadCharacter(const std::string& fn, bool saved)
{
    TLineBuffer buffer;
    buffer.LoadFromFile(fn);
    character cts;
    int line = 0;
    ReadFields<character>(buffer, line, cts, cCharacterHead, saved);
    ReadBools(buffer, line, cts.spellbook);
    ReadFields<character>(buffer, line, cts, cCharacterSpec, saved);
    ReadBools(buffer, line, cts.perks);
    ReadFields<character>(buffer, line, cts, cCharacterTail, saved);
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
    int line = 0;
    WriteFields<character>(buffer, fn, line, cts, cCharacterHead);
    WriteBools(buffer, line, cts.spellbook);
    WriteFields<character>(buffer, fn, line, cts, cCharacterSpec);
    WriteBools(buffer, line, cts.perks);
    WriteFields<character>(buffer, fn, line, cts, cCharacterTail);
    buffer.SaveToFile(fn);
}

loot LoadLoot(const std::string& fn)
{
    loot lts;
    ReadContentFile<loot>(fn, lts, cItemFields);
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
