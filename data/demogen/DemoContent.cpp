/*
 * Compiles the four content sources (cards, perks, monsters, items) into numbered entries and
 * writes each entry in the game's own file format. Every source is a run of blocks of "key =
 * value" lines parted by blank lines; CompileBlocks turns each block into one entry, starting from
 * the type's blank record and setting members through a table of key names, and an entry's number
 * is its block's position. ReadContent compiles the sources from the content folder, and
 * WriteContent publishes each entry through the game's save routine, with its override name and
 * the list of items marked lootlist.
 */
#include "DemoContent.h"

#include "DemoSources.h"
#include "UGH_data.h"

#include <algorithm>
#include <functional>
#include <span>

namespace fs = std::filesystem;

namespace {

// The keys a card block may set, each bound to its member; cards have no extra keys, so any other
// key but override and picture is refused.
constexpr TSourceField<card> cCardFields[] = {
    {"name", &card::name},         {"active", &card::active},       {"mc", &card::mc},
    {"hpc", &card::hpc},           {"dmgph", &card::dmgph},         {"dmgperc", &card::dmgperc},
    {"addhp", &card::addhp},       {"addmp", &card::addmp},         {"addeffect", &card::addeffect},
    {"efflgth", &card::efflgth},   {"govskill", &card::govskill},   {"bont", &card::bont},
    {"bonam", &card::bonam},       {"accum", &card::accum},         {"monly", &card::monly},
    {"effstrgth", &card::effstrgth}, {"effdir", &card::effdir},     {"consumes", &card::consumes},
    {"mindam", &card::mindam},     {"element", &card::element},     {"sound", &card::sound},
    {"AOE", &card::AOE},
};
// The perk keys; id is not among them, since CompilePerks sets it from the block's position.
constexpr TSourceField<perk> cPerkFields[] = {
    {"enabled", &perk::enabled}, {"name", &perk::name},       {"recst", &perk::recst},   {"recagi", &perk::recagi},
    {"recin", &perk::recin},     {"recend", &perk::recend},   {"recsw", &perk::recsw},   {"recbw", &perk::recbw},
    {"recar", &perk::recar},     {"recmg", &perk::recmg},     {"recperk", &perk::recperk}, {"addst", &perk::addst},
    {"addagi", &perk::addagi},   {"addin", &perk::addin},     {"addend", &perk::addend}, {"addsw", &perk::addsw},
    {"addbw", &perk::addbw},     {"addar", &perk::addar},     {"addmg", &perk::addmg},   {"addcoded", &perk::addcoded},
    {"recrace", &perk::recrace}, {"addcard", &perk::addcard},
};
// The monster keys; the cards and perks flag sets are handled by CompileMonsters' extra keys.
constexpr TSourceField<character> cMonsterFields[] = {
    {"name", &character::name},         {"lvl", &character::lvl},           {"boss", &character::boss},
    {"strength", &character::strength}, {"intelligence", &character::intelligence},
    {"speed", &character::speed},       {"endurance", &character::endurance}, {"sword", &character::sword},
    {"bow", &character::bow},           {"magic", &character::magic},       {"armor", &character::armor},
    {"spec", &character::spec},         {"element", &character::element},   {"loot", &character::loot},
    {"lootchance", &character::lootchance}, {"jrn", &character::jrn},       {"w_wd", &character::w_wd},
    {"w_ht", &character::w_ht},         {"w_zs", &character::w_zs},
};
// The item keys; lootlist is handled by CompileItems' extra key.
constexpr TSourceField<loot> cItemFields[] = {
    {"name", &loot::name},       {"count", &loot::count},     {"p", &loot::p},           {"lb_str", &loot::lb_str},
    {"lb_int", &loot::lb_int},   {"lb_spd", &loot::lb_spd},   {"lb_end", &loot::lb_end}, {"lb_sw", &loot::lb_sw},
    {"lb_mg", &loot::lb_mg},     {"lb_bw", &loot::lb_bw},     {"lb_ar", &loot::lb_ar},   {"lb_crd", &loot::lb_crd},
    {"itmtype", &loot::itmtype}, {"l_armor", &loot::l_armor}, {"crf1", &loot::crf1},     {"crf2", &loot::crf2},
    {"l_hat", &loot::l_hat},     {"nohair", &loot::nohair},   {"rq_str", &loot::rq_str}, {"rq_int", &loot::rq_int},
    {"rq_spd", &loot::rq_spd},   {"rq_end", &loot::rq_end},   {"rq_sw", &loot::rq_sw},   {"rq_mg", &loot::rq_mg},
    {"rq_bw", &loot::rq_bw},     {"rq_ar", &loot::rq_ar},     {"rq_perk", &loot::rq_perk}, {"rq_item", &loot::rq_item},
    {"rq_spec", &loot::rq_spec},
};

// A key of a block that is no field of the record: handled (true) or unknown (false).
template <typename R>
using TExtraKey = std::function<bool(int32_t id, TDemoEntry<R>& entry, const std::string& key,
                                     const std::string& value, const TSourceLines& lines, int line)>;

// std::type_identity_t keeps the span out of template deduction, so an array of fields such as
// cCardFields converts to it.
template <typename R>
std::vector<TDemoEntry<R>> CompileBlocks(std::string_view source, const std::string& sourceName, const R& blank,
                                         std::type_identity_t<std::span<const TSourceField<R>>> fields,
                                         const TExtraKey<R>& extra = {})
{
    const TSourceLines lines(source, sourceName);
    std::vector<TDemoEntry<R>> entries;
    // inBlock is false before the first block and after each blank line, so the next line read
    // starts a new entry.
    bool inBlock = false;
    for (int line = 0; line < lines.Count(); ++line) {
        const std::string_view text = lines.Line(line);
        // A blank line ends the block before Skipped is asked, so the end is seen even when
        // Skipped then passes over that line.
        if (Trim(text).empty()) inBlock = false;
        if (Skipped(text)) continue;
        // A new entry starts as a copy of blank with no override and no picture, so every key a
        // block leaves out keeps the type's default.
        if (!inBlock) entries.push_back({blank, {}, {}});
        inBlock = true;
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) lines.Fail(line, "expected \"field = value\"");
        const std::string key = Trim(text.substr(0, equals));
        const std::string value = Trim(text.substr(equals + 1));
        TDemoEntry<R>& entry = entries.back();
        // override and picture are kept beside the record for every type and are tried before the
        // field table; a key the table does not take goes to extra with the entry's index, and
        // only when extra is absent or declines is it reported as unknown.
        if (key == "override") entry.overridename = value;
        else if (key == "picture") entry.picture = value;
        else if (!SetSourceField(entry.record, fields, key, value, lines, line) &&
                 !(extra && extra(static_cast<int32_t>(entries.size() - 1), entry, key, value, lines, line)))
            lines.Fail(line, "unknown field \"" + key + "\"");
    }
    // Entries come back in block order; a source of only skipped lines gives none.
    return entries;
}

// perks[id] holds a record while the perk writer runs.
struct TPerkSlot {
    perk saved;
    int32_t id;
    // The constructor keeps the slot's old record and puts the written one in; the destructor puts
    // the old one back, so perks is as it was once the writer returns.
    TPerkSlot(int32_t slot, const perk& written) : saved(perks[slot]), id(slot) { perks[slot] = written; }
    ~TPerkSlot() { perks[id] = saved; }
    TPerkSlot(const TPerkSlot&) = delete;
    TPerkSlot& operator=(const TPerkSlot&) = delete;
};

// Each entry's file through its writer, and its override.
template <typename R>
void WriteEntries(const std::vector<TDemoEntry<R>>& entries, TDemoOutput& output, const std::string& overrides,
                  const std::function<std::string(int32_t id)>& file,
                  const std::function<void(int32_t id, const R& record, const std::string& path)>& write)
{
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const int32_t id = static_cast<int32_t>(at);
        // file gives the output path with '/'; the game path adds a leading backslash and turns
        // each '/' into one, so card 3's "cards/3.crd" is written at "\cards\3.crd".
        const std::string path = file(id);
        std::string gamePath = "\\" + path;
        std::replace(gamePath.begin(), gamePath.end(), '/', '\\');
        // Stage runs the writer on the game path resolved by GamePath, and what it returns is
        // published under the output path.
        output.Publish(path, output.Stage(gamePath, [&] { write(id, entries[at].record, GamePath(gamePath)); }));
        // An override name is published only when set, as a single line at
        // text/en/overrides/<kind>/<id>.txt, where kind is "spells" for cards.
        if (!entries[at].overridename.empty())
            output.Publish("text/en/overrides/" + overrides + "/" + std::to_string(id) + ".txt",
                           LinesText({entries[at].overridename}));
    }
}

} // namespace

std::vector<TDemoEntry<card>> CompileCards(std::string_view source, const std::string& sourceName)
{
    card blank;
    // A card block that sets neither key keeps consumes -1 and sound "0".
    blank.consumes = -1;
    blank.sound = "0";
    return CompileBlocks<card>(source, sourceName, blank, cCardFields);
}

std::vector<TDemoEntry<perk>> CompilePerks(std::string_view source, const std::string& sourceName)
{
    perk blank;
    blank.enabled = true;
    // recperk, recrace and addcard start at -1, as do the link fields of the monster and item
    // blanks.
    blank.recperk = blank.recrace = blank.addcard = -1;
    std::vector<TDemoEntry<perk>> entries = CompileBlocks<perk>(source, sourceName, blank, cPerkFields);
    // Each perk's id is its block's position, the same number its file name and its perks slot
    // use.
    for (std::size_t id = 0; id < entries.size(); ++id) entries[id].record.id = static_cast<int32_t>(id);
    return entries;
}

std::vector<TDemoEntry<character>> CompileMonsters(std::string_view source, const std::string& sourceName)
{
    character blank;
    blank.loot = -1;
    return CompileBlocks<character>(
        source, sourceName, blank, cMonsterFields,
        [](int32_t, TDemoEntry<character>& entry, const std::string& key, const std::string& value,
           const TSourceLines& lines, int line) {
            // cards fills the spellbook flags and perks the perk flags from the value; any other
            // key is declined and so reported as unknown.
            if (key == "cards") SetFlags(entry.record.spellbook, value, lines, line);
            else if (key == "perks") SetFlags(entry.record.perks, value, lines, line);
            else return false;
            return true;
        });
}

std::vector<TDemoEntry<loot>> CompileItems(std::string_view source, const std::string& sourceName,
                                           std::vector<int32_t>& lootlist)
{
    loot blank;
    // An item teaches no card unless its block names one (card 0 is a card like any other).
    blank.crf1 = blank.crf2 = blank.l_hat = blank.lb_crd = blank.rq_perk = blank.rq_item = blank.rq_spec = -1;
    // The list is emptied first, so it holds only this source's items, in block order.
    lootlist.clear();
    std::vector<TDemoEntry<loot>> entries = CompileBlocks<loot>(
        source, sourceName, blank, cItemFields,
        [&lootlist](int32_t id, TDemoEntry<loot>&, const std::string& key, const std::string& value,
                    const TSourceLines& lines, int line) {
            if (key != "lootlist") return false;
            // A false lootlist is accepted and adds nothing; id is the index of the entry being
            // filled, 4 for the fifth block.
            if (lines.Boolean(line, value)) lootlist.push_back(id);
            return true;
        });
    // Items, like perks, carry their position as id.
    for (std::size_t id = 0; id < entries.size(); ++id) entries[id].record.id = static_cast<int32_t>(id);
    return entries;
}

TDemoContent ReadContent(const fs::path& sources)
{
    const fs::path folder = sources / "content";
    // source reads a file of the content folder and path gives its full name for the error
    // messages.
    const auto source = [&](const char* name) { return ReadSourceFile(folder / name); };
    const auto path = [&](const char* name) { return (folder / name).string(); };
    TDemoContent content;
    content.cards = CompileCards(source("cards.src"), path("cards.src"));
    content.perks = CompilePerks(source("perks.src"), path("perks.src"));
    content.monsters = CompileMonsters(source("monsters.src"), path("monsters.src"));
    // Items come last and also fill content.lootlist.
    content.items = CompileItems(source("items.src"), path("items.src"), content.lootlist);
    return content;
}

void WriteContent(const TDemoContent& content, TDemoOutput& output)
{
    // numbered("perks/p_", ".prk") maps id 2 to "perks/p_2.prk".
    const auto numbered = [](const std::string& prefix, const std::string& extension) {
        return [=](int32_t id) { return prefix + std::to_string(id) + extension; };
    };
    WriteEntries<card>(content.cards, output, "spells", numbered("cards/", ".crd"),
                       [](int32_t, const card& record, const std::string& file) { SaveCard(record, file); });
    WriteEntries<perk>(content.perks, output, "perks", numbered("perks/p_", ".prk"),
                       [](int32_t id, const perk& record, const std::string& file) {
                           // SavePerk takes only the id and reads perks[id], so the slot holds
                           // this record there for the call.
                           const TPerkSlot slot(id, record);
                           SavePerk(id, file);
                       });
    WriteEntries<character>(content.monsters, output, "monsters", numbered("monsters/", ".mon"),
                            [](int32_t, const character& record, const std::string& file) { SaveChar(record, file); });
    WriteEntries<loot>(content.items, output, "items", numbered("items/", ".lot"),
                       [](int32_t, const loot& record, const std::string& file) { SaveLoot(record, file); });
    // After all entries, the loot list goes to items/lootlist.txt, one id a line in block order.
    TLineBuffer lootlist;
    for (const int32_t id : content.lootlist) lootlist.WriteIntLine(id);
    output.Publish("items/lootlist.txt", lootlist.Text());
}
