// The ranges of the numbers in content and save files: what the game can use of each.
#include "UGH_data.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace {

using enum TNumberFile;

// Attributes and skills, base or with their bonuses (which the game holds within cMostAttribute either way):
// five times a level and an endurance are the hit points, and a victory is worth (fighters + level) x (hit
// points + attributes + skills) of each fighter, which stays well inside Integer at these bounds.
constexpr int32_t cMostLevel = 100;
// Hit points, mana and damage a card adds or deals.
constexpr int32_t cMostAmount = 100000;
// Ids index their tables: items and cards [0..1000], perks [-1..101]; -1 is none.
constexpr int32_t cLastItem = 1000, cLastCard = 1000, cLastPerk = 101;
// Picture numbers of the paper doll and sizes in world units.
constexpr int32_t cMostPicture = 1000, cMostSize = 1000;
// Counts the player holds: items, keys, points.
constexpr int32_t cMostCount = 1000000;
// Journal entries are numbered files.
constexpr int32_t cMostJournal = 10000;

constexpr std::array cFields = std::to_array<TNumberField>({
    {Card, "mc", "mc", 0, cMostAmount},
    {Card, "hpc", "hpc", 0, cMostAmount},
    {Card, "dmgph", "dmg max", 0, cMostAmount},
    {Card, "dmgperc", "dmgperc", 0, 1000},
    {Card, "addhp", "addhp", -cMostAmount, cMostAmount},
    {Card, "addmp", "addmp", -cMostAmount, cMostAmount},
    // The fighters hold 100 timed effects, of types 1..100.
    {Card, "addeffect", "add effect", 0, 100},
    {Card, "efflgth", "effect length", 0, 1000},
    {Card, "govskill", "governing skill", 0, 3},
    {Card, "bont", "bonus vs", -1, 3},
    {Card, "bonam", "bonus amount (%)", -100, 1000},
    {Card, "effstrgth", "effect strgth", -cMostAmount, cMostAmount},
    {Card, "effdir", "direction", 0, 1},
    {Card, "consumes", "consumes", -1, cLastItem},
    {Card, "mindam", "dmg min", 0, cMostAmount},
    {Card, "element", "element", 0, 4},

    {Character, "lvl", "level", 0, cMostLevel},
    {Character, "strength", "strength", 0, cMostAttribute},
    {Character, "intelligence", "intelligence", 0, cMostAttribute},
    {Character, "speed", "speed", 0, cMostAttribute},
    {Character, "endurance", "endurance", 0, cMostAttribute},
    {Character, "sword", "sword", 0, cMostAttribute},
    {Character, "bow", "bow", 0, cMostAttribute},
    {Character, "magic", "magic", 0, cMostAttribute},
    {Character, "armor", "armor", 0, cMostAttribute},
    {Character, "spec", "species", 0, 3},
    {Character, "element", "element", 0, 4},
    {Character, "loot", "loot", -1, cLastItem},
    {Character, "lootchance", "chance", 0, 100},
    {Character, "jrn", "journal", 0, cMostJournal},
    {Character, "w_wd", "w", 0, cMostSize},
    {Character, "w_ht", "h", 0, cMostSize},
    {Character, "w_zs", "z shift", -cMostSize, cMostSize},

    {Item, "id", "Id", 0, cLastItem},
    {Item, "count", "count", 0, cMostCount},
    {Item, "p", "price", 0, cMostCount},
    {Item, "lb_str", "Strength", -cMostAttribute, cMostAttribute},
    {Item, "lb_int", "Intelligence", -cMostAttribute, cMostAttribute},
    {Item, "lb_spd", "Speed", -cMostAttribute, cMostAttribute},
    {Item, "lb_end", "Endurance", -cMostAttribute, cMostAttribute},
    {Item, "lb_sw", "Sword", -cMostAttribute, cMostAttribute},
    {Item, "lb_mg", "Magic", -cMostAttribute, cMostAttribute},
    {Item, "lb_bw", "Bow", -cMostAttribute, cMostAttribute},
    {Item, "lb_ar", "Armor", -cMostAttribute, cMostAttribute},
    {Item, "lb_crd", "Card", -1, cLastCard},
    {Item, "itmtype", "type", 0, 4},
    {Item, "l_armor", "Armor picture", -1, cMostPicture},
    {Item, "l_hat", "Hat", -1, cMostPicture},
    {Item, "crf1", "crafting", -1, cLastItem},
    {Item, "crf2", "crafting", -1, cLastItem},
    {Item, "rq_str", "strength required", 0, cMostAttribute},
    {Item, "rq_int", "intelligence required", 0, cMostAttribute},
    {Item, "rq_spd", "speed required", 0, cMostAttribute},
    {Item, "rq_end", "endurance required", 0, cMostAttribute},
    {Item, "rq_sw", "sword required", 0, cMostAttribute},
    {Item, "rq_mg", "magic required", 0, cMostAttribute},
    {Item, "rq_bw", "bow required", 0, cMostAttribute},
    {Item, "rq_ar", "armor required", 0, cMostAttribute},
    {Item, "rq_perk", "perk required", -1, cLastPerk},
    {Item, "rq_item", "item required", -1, cLastItem},
    {Item, "rq_spec", "species required", -1, 3},

    // A perk's requirements and bonuses are an item's; a perk requires one perk and grants one card.
    {Perk, "recst", "strength required", 0, cMostAttribute},
    {Perk, "recagi", "speed required", 0, cMostAttribute},
    {Perk, "recin", "intelligence required", 0, cMostAttribute},
    {Perk, "recend", "endurance required", 0, cMostAttribute},
    {Perk, "recsw", "sword required", 0, cMostAttribute},
    {Perk, "recbw", "bow required", 0, cMostAttribute},
    {Perk, "recar", "armor required", 0, cMostAttribute},
    {Perk, "recmg", "magic required", 0, cMostAttribute},
    {Perk, "recperk", "perk required", -1, cLastPerk},
    {Perk, "addst", "strength", -cMostAttribute, cMostAttribute},
    {Perk, "addagi", "speed", -cMostAttribute, cMostAttribute},
    {Perk, "addin", "intelligence", -cMostAttribute, cMostAttribute},
    {Perk, "addend", "endurance", -cMostAttribute, cMostAttribute},
    {Perk, "addsw", "sword", -cMostAttribute, cMostAttribute},
    {Perk, "addbw", "bow", -cMostAttribute, cMostAttribute},
    {Perk, "addar", "armor", -cMostAttribute, cMostAttribute},
    {Perk, "addmg", "magic", -cMostAttribute, cMostAttribute},
    // The coded effects are named by lines 0..100 of "cpe.txt".
    {Perk, "addcoded", "coded effect", 0, 100},
    {Perk, "recrace", "species required", -1, 3},
    {Perk, "addcard", "card", -1, cLastCard},

    // The player light: OpenGL takes no negative attenuation.
    {Light, "attenuation", "attenuation", 0, INT32_MAX},
    {Light, "colour", "colour", 0, 255},

    // The player state file: the values before its script variables, and the item counts.
    {Save, "face", "face", 0, cMostPicture},
    {Save, "hair", "hair", 0, cMostPicture},
    {Save, "cloth", "cloth", 0, cMostPicture},
    {Save, "xp", "experience", 0, INT32_MAX},
    {Save, "xpreq", "experience needed", 0, INT32_MAX},
    {Save, "bonuspoints", "bonus points", 0, cMostCount},
    {Save, "perkpoints", "perk points", 0, cMostCount},
    {Save, "keys1", "keys", 0, cMostCount},
    {Save, "keys2", "keys", 0, cMostCount},
    {Save, "sex", "sex", 0, 1},
    {Save, "bstr", "strength", 0, cMostAttribute},
    {Save, "bint", "intelligence", 0, cMostAttribute},
    {Save, "bspd", "speed", 0, cMostAttribute},
    {Save, "bend", "endurance", 0, cMostAttribute},
    {Save, "bsw", "sword", 0, cMostAttribute},
    {Save, "bbw", "bow", 0, cMostAttribute},
    {Save, "bar", "armor", 0, cMostAttribute},
    {Save, "bmg", "magic", 0, cMostAttribute},
    // A new game stands on the start map as level -1; its first exit leads to level 0.
    {Save, "levelno", "level number", -1, cMostCount},
    // Steps on the level: the experience of a card found twice is the level times the steps.
    {Save, "levelsteps", "steps", 0, cMostCount},
    {Save, "count", "item count", 0, cMostCount},
    // The journal sequence beside it.
    {Save, "jseq", "journal entry", 0, cMostJournal},
});

} // namespace

std::span<const TNumberField> NumberFields()
{
    return cFields;
}

const TNumberField* FindNumberField(TNumberFile file, std::string_view member)
{
    const auto found = std::find_if(cFields.begin(), cFields.end(), [&](const TNumberField& field) {
        return field.File == file && field.Member == member;
    });
    return found == cFields.end() ? nullptr : &*found;
}

namespace {

std::string OutsideMessage(const TNumberField& field, const std::string& value)
{
    return Format("%s %s lies outside %d..%d", {field.Label, value, int64_t(field.Low), int64_t(field.High)});
}

// Decimal digits with optional leading blanks and sign: a whole number, however long.
bool IsWholeNumberText(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

void CheckNumberValue(const std::string& fileName, int line, TNumberFile file, std::string_view member, int64_t value)
{
    if (const TNumberField* field = FindNumberField(file, member)) CheckNumberValue(fileName, line, *field, value);
}

void CheckNumberValue(const std::string& fileName, int line, const TNumberField& field, int64_t value)
{
    if (field.Contains(value)) return;
    throw ENumberRangeError(
        Format("%s, line %d: %s", {fileName, int64_t(line) + 1, OutsideMessage(field, std::to_string(value))}));
}

int32_t HoldInRange(TNumberFile file, std::string_view member, int64_t value)
{
    const TNumberField* field = FindNumberField(file, member);
    if (!field) return HoldInteger(value);
    return static_cast<int32_t>(std::clamp(value, int64_t(field->Low), int64_t(field->High)));
}

int32_t AddInRange(int32_t& value, TNumberFile file, std::string_view member, int64_t n)
{
    const int32_t before = value;
    value = HoldInRange(file, member, int64_t(value) + n);
    return value - before;
}

int32_t ReadNumberLine(const TLineBuffer& buffer, int line, TNumberFile file, std::string_view member)
{
    const TNumberField* field = FindNumberField(file, member);
    return field ? ReadNumberLine(buffer, line, *field) : buffer.ReadIntLine(line);
}

int32_t ReadNumberLine(const TLineBuffer& buffer, int line, const TNumberField& field)
{
    if (line >= buffer.Count()) return buffer.ReadIntLine(line); // raises: the line is missing
    const std::string_view text = buffer.Line(line);
    int32_t value = 0;
    if (TryStrToInt(text, value)) {
        CheckNumberValue(buffer.FileName(), line, field, value);
        return value;
    }
    if (IsWholeNumberText(text))
        throw ENumberRangeError(buffer.LineMessage(line, OutsideMessage(field, TLineBuffer::Quoted(text))));
    buffer.LineError(line, Format("%s %s is not a valid integer value of %d..%d",
                                  {field.Label, TLineBuffer::Quoted(text), int64_t(field.Low), int64_t(field.High)}));
}
