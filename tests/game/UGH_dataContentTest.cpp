// Content files: a card, perk, character and item with every stored field set survive a write and a read; the
// file orders that differ from the records'; files cut short or with a word where a number goes are refused
// naming the line; the localised name overrides.
#include "UGH_data.h"

#include "GameDataFolder.h"
#include "Raises.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// Distinct values for every field, so that a field written or read in the wrong place shows. They start above
// the narrow ranges (a skill 0..3, an element 0..4), which the records set apart.
struct TValues {
    // Int answers 5, 6, 7 and so on; Bool answers false whenever the counter is a multiple of 3;
    // Text answers "t" followed by the counter. Every call advances the single counter, so no two
    // fields share a value.
    int32_t next = 5;
    int32_t Int() { return next++; }
    bool Bool() { return (next++ % 3) != 0; }
    std::string Text() { return "t" + std::to_string(next++); }
};

card FilledCard()
{
    TValues v;
    card c;
    c.name = v.Text();
    c.active = true;
    for (int32_t* field : {&c.mc, &c.hpc, &c.dmgph, &c.dmgperc, &c.addhp, &c.addmp, &c.addeffect, &c.efflgth,
                           &c.govskill, &c.bont, &c.bonam, &c.effstrgth, &c.effdir, &c.consumes, &c.mindam,
                           &c.element})
        *field = v.Int();
    // The comma operator assigns all four in turn; they overwrite loop values that lie outside the
    // narrow ranges LoadCard accepts (governing skill 0..3, element 0..4).
    c.govskill = 3, c.bont = 2, c.effdir = 1, c.element = 4;
    c.accum = true;
    c.monly = true;
    c.sound = v.Text();
    c.AOE = true;
    // Set by hand because the loaded card has it true, which the round trip's equality needs.
    c.enabled = true; // as every card reads
    return c;
}

perk FilledPerk(int32_t pid)
{
    TValues v;
    perk p;
    p.enabled = true;
    p.name = v.Text();
    for (int32_t* field : {&p.recst, &p.recagi, &p.recin, &p.recend, &p.recsw, &p.recbw, &p.recmg, &p.recar,
                           &p.recperk, &p.recrace, &p.addst, &p.addagi, &p.addin, &p.addend, &p.addsw, &p.addbw,
                           &p.addmg, &p.addar, &p.addcard, &p.addcoded})
        *field = v.Int();
    // recrace must stay within -1..3, and id matches the index under which the perk is stored and
    // saved.
    p.recrace = 2;
    p.id = pid;
    return p;
}

character FilledCharacter()
{
    TValues v;
    character c;
    // Both names get the same text, so the record compares equal after a read.
    c.name = c.oname = v.Text();
    c.boss = true;
    for (int32_t* field : {&c.lvl, &c.strength, &c.intelligence, &c.speed, &c.endurance, &c.sword, &c.bow,
                           &c.magic, &c.armor, &c.spec, &c.element, &c.loot, &c.lootchance, &c.jrn, &c.w_wd,
                           &c.w_ht, &c.w_zs})
        *field = v.Int();
    // spec, written as the species line, must lie within 0..3 and element within 0..4.
    c.spec = 3, c.element = 4;
    // One counter runs through both arrays, so the false entries fall at varying places.
    for (bool& owned : c.spellbook) owned = v.Bool();
    for (bool& owned : c.perks) owned = v.Bool();
    return c;
}

loot FilledItem()
{
    TValues v;
    loot l;
    l.name = l.overridename = v.Text();
    for (int32_t* field : {&l.id, &l.count, &l.p, &l.lb_str, &l.lb_int, &l.lb_spd, &l.lb_end, &l.lb_sw, &l.lb_mg,
                           &l.lb_bw, &l.lb_ar, &l.lb_crd, &l.l_armor, &l.l_hat, &l.itmtype, &l.crf1, &l.crf2,
                           &l.rq_str, &l.rq_int, &l.rq_spd, &l.rq_end, &l.rq_sw, &l.rq_mg, &l.rq_bw, &l.rq_ar,
                           &l.rq_perk, &l.rq_item, &l.rq_spec})
        *field = v.Int();
    // itmtype and rq_spec are pulled back into range; rq_spec must lie within -1..3.
    l.itmtype = 4, l.rq_spec = 3;
    l.nohair = true;
    return l;
}

class ContentFiles : public GameDataFolder {
protected:
    void SetUp() override
    {
        GameDataFolder::SetUp();
        // The Save functions write into these subfolders, so they exist before any test runs.
        for (const char* kind : {"cards", "perks", "monsters", "items"})
            std::filesystem::create_directories(folder.path / kind);
    }
    // Paths use the backslash form that messages report, so expected messages can be built from
    // them.
    std::string PathOf(const std::string& name) const { return gamedir + "\\" + name; }
    std::vector<std::string> Lines(const std::string& name) const { return ReadLines(PathOf(name)); }
    void Replace(const std::string& name, std::size_t line, const std::string& text) const
    {
        std::vector<std::string> lines = Lines(name);
        // at() throws for a line past the end, so a bad index fails the test instead of writing
        // past the vector.
        lines.at(line) = text;
        WriteLines(name, lines);
    }

    TScopedValue<std::string> savedLanguage{lng};
};

TEST_F(ContentFiles, EveryStoredFieldSurvivesAWriteAndARead)
{
    const card c = FilledCard();
    SaveCard(c, PathOf("cards\\3.crd"));
    EXPECT_EQ(LoadCard(PathOf("cards\\3.crd"), "en"), c);

    // SavePerk takes an index into the global perks table rather than a record, so the record is
    // placed there first.
    perks[7] = FilledPerk(7);
    SavePerk(7, PathOf("perks\\p_7.prk"));
    EXPECT_EQ(LoadPerk(7, PathOf("perks\\p_7.prk")), perks[7]);

    const character ch = FilledCharacter();
    SaveChar(ch, PathOf("monsters\\2.mon"));
    EXPECT_EQ(LoadChar(PathOf("monsters\\2.mon")), ch);

    const loot l = FilledItem();
    SaveLoot(l, PathOf("items\\4.lot"));
    EXPECT_EQ(LoadLoot(PathOf("items\\4.lot")), l);
}

TEST_F(ContentFiles, FilesHoldTheirLinesInFileOrderNotRecordOrder)
{
    // Each value set equals the file line where it is expected, which shows the places where file
    // order and record order differ.
    card c;
    c.dmgph = 11, c.mindam = 12, c.sound = "hit";
    SaveCard(c, PathOf("c.crd"));
    perk p;
    p.recar = 8, p.recmg = 9, p.addar = 17, p.addmg = 18;
    perks[0] = p;
    SavePerk(0, PathOf("p.prk"));
    character ch;
    ch.magic = 9, ch.armor = 10, ch.spec = 3, ch.w_zs = 7;
    ch.spellbook[1000] = true, ch.perks[0] = true;
    SaveChar(ch, PathOf("c.mon"));
    loot l;
    l.lb_mg = 9, l.lb_bw = 10, l.rq_mg = 24, l.rq_bw = 25;
    SaveLoot(l, PathOf("i.lot"));

    const auto cardLines = Lines("c.crd");
    ASSERT_EQ(cardLines.size(), 22u);
    EXPECT_EQ(cardLines[4], "11");
    EXPECT_EQ(cardLines[18], "12");
    EXPECT_EQ(cardLines[20], "hit");
    const auto perkLines = Lines("p.prk");
    ASSERT_EQ(perkLines.size(), 22u);
    EXPECT_EQ((std::vector<std::string>{perkLines[8], perkLines[9], perkLines[17], perkLines[18]}),
              (std::vector<std::string>{"8", "9", "17", "18"}));
    const auto characterLines = Lines("c.mon");
    ASSERT_EQ(characterLines.size(), 1121u);
    EXPECT_EQ((std::vector<std::string>{characterLines[9], characterLines[10], characterLines[1011],
                                        characterLines[1012], characterLines[1013], characterLines[1120]}),
              (std::vector<std::string>{"9", "10", "-1", "3", "-1", "7"}));
    const auto itemLines = Lines("i.lot");
    ASSERT_EQ(itemLines.size(), 30u);
    EXPECT_EQ((std::vector<std::string>{itemLines[9], itemLines[10], itemLines[24], itemLines[25]}),
              (std::vector<std::string>{"9", "10", "24", "25"}));
}

// The four kinds of content file, each written from a record with every field set, with its reader.
struct TContentKind {
    const char* file;
    std::function<void(const std::string&)> write, read;
    // These lines hold text; any word is valid there, so the word test skips them.
    std::vector<std::size_t> textLines; // lines that hold a text, which any line may be
};

TEST_F(ContentFiles, AFileCutShortOrWithAWordWhereANumberGoesIsRefusedNamingTheLine)
{
    perks[1] = FilledPerk(1);
    // The saved-character file is written by SaveChar like a monster's, but read by LoadSavedChar.
    const TContentKind kinds[] = {
        {"c.crd", [](const std::string& fn) { SaveCard(FilledCard(), fn); },
         [](const std::string& fn) { LoadCard(fn, "en"); }, {0, 20}},
        {"p.prk", [](const std::string& fn) { SavePerk(1, fn); }, [](const std::string& fn) { LoadPerk(1, fn); }, {1}},
        {"c.mon", [](const std::string& fn) { SaveChar(FilledCharacter(), fn); }, LoadChar, {0}},
        {"c.sav", [](const std::string& fn) { SaveChar(FilledCharacter(), fn); }, LoadSavedChar, {0}},
        {"i.lot", [](const std::string& fn) { SaveLoot(FilledItem(), fn); }, LoadLoot, {0}},
    };
    // Every line of a short file; of a character file the first and last lines and every 41st between (its spell
    // book, species and perks).
    const auto sample = [](std::size_t count) {
        std::vector<std::size_t> lines;
        for (std::size_t k = 0; k < count; ++k)
            if (k < 12 || k + 10 >= count || k % 41 == 0) lines.push_back(k);
        return lines;
    };
    for (const TContentKind& kind : kinds) {
        const std::string fn = PathOf(kind.file);
        kind.write(fn);
        const std::vector<std::string> whole = Lines(kind.file);
        // A monster cut in its spell book is reported there, not at its species.
        for (const std::size_t cut : sample(whole.size())) {
            SCOPED_TRACE(std::string(kind.file) + " cut to " + std::to_string(cut) + " lines");
            WriteLines(kind.file, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(cut)));
            ASSERT_EQ(MessageOf<EGameDataError>([&] { kind.read(fn); }),
                      Format("%s, line %d: missing: the file stops after %d lines", {fn, int64_t(cut) + 1, int64_t(cut)}));
        }
        // A word on any line that holds a number or a Boolean.
        for (const std::size_t line : sample(whole.size())) {
            if (std::find(kind.textLines.begin(), kind.textLines.end(), line) != kind.textLines.end()) continue;
            SCOPED_TRACE(std::string(kind.file) + " line " + std::to_string(line));
            std::vector<std::string> worded = whole;
            worded[line] = "worn";
            WriteLines(kind.file, worded);
            const std::string message = MessageOf<EGameDataError>([&] { kind.read(fn); });
            // rfind starting at 0 can only match at the start, so this checks that the message
            // begins with the file and the line counted from 1.
            ASSERT_EQ(message.rfind(Format("%s, line %d: ", {fn, int64_t(line) + 1}), 0), 0u) << message;
            ASSERT_NE(message.find("'worn' is not a valid"), std::string::npos) << message;
        }
    }
    // A Boolean may be any integer, True or False, as a hand-written file may have it; a text line may be empty.
    SaveCard(FilledCard(), PathOf("c.crd"));
    Replace("c.crd", 1, "True");
    Replace("c.crd", 13, "0");
    Replace("c.crd", 14, "false");
    Replace("c.crd", 20, "");
    card expected = FilledCard();
    expected.accum = false, expected.monly = false, expected.sound = "";
    EXPECT_EQ(LoadCard(PathOf("c.crd"), "en"), expected);
}

TEST_F(ContentFiles, NumbersOutsideWhatTheGameCanUseRefuseTheWholeFileNamingLineAndRange)
{
    SaveCard(FilledCard(), PathOf("c.crd"));
    SaveChar(FilledCharacter(), PathOf("c.mon"));
    SaveLoot(FilledItem(), PathOf("i.lot"));
    const std::function<void()> readCard = [&] { LoadCard(PathOf("c.crd"), "en"); };
    const std::function<void()> readMonster = [&] { LoadChar(PathOf("c.mon")); };
    const std::function<void()> readItem = [&] { LoadLoot(PathOf("i.lot")); };
    perks[3] = FilledPerk(3);
    SavePerk(3, PathOf("p.prk"));
    const std::function<void()> readPerk = [&] { LoadPerk(3, PathOf("p.prk")); };
    struct TCase {
        std::string file;
        std::size_t line;
        std::string value, label;
        int32_t low, high;
        // This is a reference to one of the four std::function objects above, which outlive the
        // cases array.
        const std::function<void()>& read;
    };
    // A whole number too large for Integer is outside the range too. Every number of a perk file has its range.
    const TCase cases[] = {
        {"c.crd", 4, "-2147483648", "dmg max", 0, 100000, readCard},
        {"c.crd", 10, "4", "governing skill", 0, 3, readCard},
        {"c.crd", 17, "1001", "consumes", -1, 1000, readCard},
        {"c.crd", 19, "-1", "element", 0, 4, readCard},
        {"c.mon", 1, "-5", "level", 0, 100, readMonster},
        {"c.mon", 1, "2147483648", "level", 0, 100, readMonster},
        {"c.mon", 6, "-2147483648", "endurance", 0, 100000, readMonster},
        {"c.mon", 1012, "4", "species", 0, 3, readMonster},
        {"c.mon", 1116, "101", "chance", 0, 100, readMonster},
        {"c.mon", 1117, "-99999999999", "journal", 0, 10000, readMonster},
        {"i.lot", 1, "1001", "Id", 0, 1000, readItem},
        {"i.lot", 1, "2147483648", "Id", 0, 1000, readItem},
        {"i.lot", 4, "2147483647", "Strength", -100000, 100000, readItem},
        {"i.lot", 29, "-2", "species required", -1, 3, readItem},
        {"p.prk", 2, "2147483647", "strength required", 0, 100000, readPerk},
        {"p.prk", 3, "-1", "speed required", 0, 100000, readPerk},
        {"p.prk", 4, "-1", "intelligence required", 0, 100000, readPerk},
        {"p.prk", 5, "-1", "endurance required", 0, 100000, readPerk},
        {"p.prk", 6, "-1", "sword required", 0, 100000, readPerk},
        {"p.prk", 7, "-1", "bow required", 0, 100000, readPerk},
        {"p.prk", 8, "-1", "armor required", 0, 100000, readPerk},
        {"p.prk", 9, "-1", "magic required", 0, 100000, readPerk},
        {"p.prk", 10, "102", "perk required", -1, 101, readPerk},
        {"p.prk", 11, "2147483647", "strength", -100000, 100000, readPerk},
        {"p.prk", 12, "100001", "speed", -100000, 100000, readPerk},
        {"p.prk", 13, "100001", "intelligence", -100000, 100000, readPerk},
        {"p.prk", 14, "100001", "endurance", -100000, 100000, readPerk},
        {"p.prk", 15, "-100001", "sword", -100000, 100000, readPerk},
        {"p.prk", 16, "-100001", "bow", -100000, 100000, readPerk},
        {"p.prk", 17, "-100001", "armor", -100000, 100000, readPerk},
        {"p.prk", 18, "-100001", "magic", -100000, 100000, readPerk},
        {"p.prk", 19, "101", "coded effect", 0, 100, readPerk},
        {"p.prk", 20, "4", "species required", -1, 3, readPerk},
        {"p.prk", 21, "1001", "card", -1, 1000, readPerk},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file + " line " + std::to_string(c.line));
        const std::vector<std::string> good = Lines(c.file);
        Replace(c.file, c.line, c.value);
        // A number beyond Integer is shown as the text it is.
        const bool beyond = c.value.size() >= 10 && std::stoll(c.value) != int32_t(std::stoll(c.value));
        EXPECT_EQ(MessageOf<ENumberRangeError>(c.read),
                  PathOf(c.file) + ", line " + std::to_string(c.line + 1) + ": " + c.label + " " +
                      (beyond ? "'" + c.value + "'" : c.value) + " lies outside " + std::to_string(c.low) + ".." +
                      std::to_string(c.high));
        // The bounds themselves are taken.
        for (const int32_t bound : {c.low, c.high}) {
            // Each bound is written on the same line and must read without any error, so the range
            // is inclusive at both ends.
            Replace(c.file, c.line, std::to_string(bound));
            EXPECT_EQ(MessageOf<EGameDataError>(c.read), cNoException) << bound;
        }
        // The good lines go back before the next case, so only one line is ever wrong at a time.
        WriteLines(c.file, good);
    }

    // The saved player's attributes with their bonuses are worked out again when a game loads: a worn item's
    // bonus may have taken one below 0, which a monster may not have.
    character saved = FilledCharacter();
    saved.strength = -3;
    SaveChar(saved, PathOf("chsave1.sav"));
    EXPECT_EQ(LoadSavedChar(PathOf("chsave1.sav")).strength, -3);
    // LoadChar refuses the same file at its fourth line, the strength line, because a monster's
    // range starts at 0.
    EXPECT_EQ(MessageOf<ENumberRangeError>([&] { LoadChar(PathOf("chsave1.sav")); }),
              PathOf("chsave1.sav") + ", line 4: strength -3 lies outside 0..100000");
}

TEST_F(ContentFiles, LocalisedNamesReplaceTheFileNamesWhenTheirFileHasALine)
{
    card c;
    c.name = "Fire";
    c.dmgph = 5;
    SaveCard(c, PathOf("cards\\12.crd"));
    // Only the first line of the override file is used; the second is there to show it is ignored.
    folder.Write("text/de/overrides/spells/12.txt", "Feuer\r\nignored\r\n");
    EXPECT_EQ(LoadCard(PathOf("cards\\12.crd"), "de").name, "Feuer");
    EXPECT_EQ(LoadCard(PathOf("cards\\12.crd"), "en").name, "Fire");
    folder.Write("text/en/overrides/spells/12.txt", "");
    // An empty override file keeps the name from the card file.
    EXPECT_EQ(LoadCard(PathOf("cards\\12.crd"), "en").name, "Fire");

    loot l;
    l.id = 9;
    l.name = "Sword";
    SaveLoot(l, PathOf("items\\9.lot"));
    // "-nil-" comes back both without an override file and with an empty one, and the item then
    // takes its own name as its override.
    EXPECT_EQ(extractitemoverridename("en", 9), "-nil-");
    EXPECT_EQ(LoadLoot(PathOf("items\\9.lot")).overridename, "Sword");
    folder.Write("text/en/overrides/items/9.txt", "");
    EXPECT_EQ(extractitemoverridename("en", 9), "-nil-");
    EXPECT_EQ(LoadLoot(PathOf("items\\9.lot")).overridename, "Sword");
    folder.Write("text/en/overrides/items/9.txt", "Schwert\r\n");
    EXPECT_EQ(LoadLoot(PathOf("items\\9.lot")).overridename, "Schwert");
    // The override replaces only overridename; name keeps the file's value.
    EXPECT_EQ(LoadLoot(PathOf("items\\9.lot")).name, "Sword");
}

TEST_F(ContentFiles, MissingFilesRaiseNamingTheFile)
{
    // SetUp creates only the folders, so none of these files exists.
    const std::vector<std::function<void()>> reads = {
        [&] { LoadCard(PathOf("cards\\0.crd"), "en"); },
        [&] { LoadPerk(0, PathOf("perks\\p_0.prk")); },
        [&] { LoadChar(PathOf("monsters\\0.mon")); },
        [&] { LoadLoot(PathOf("items\\0.lot")); },
    };
    for (const auto& read : reads) {
        const std::string message = MessageOf<EGameDataError>(read);
        EXPECT_NE(message, cNoException);
        // Every file name holds "0.", so each message must name its file.
        EXPECT_NE(message.find("0."), std::string::npos) << message;
    }
}

} // namespace
