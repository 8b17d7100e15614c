// The configuration file and the localised string table: every line of "gh.cfg" with its kind and default, the
// failures that change nothing, the values derived from it, the writer's round trip, and the strings' marks,
// encodings and surplus.
#include "UGH_data.h"

#include "Raises.h"
#include "TempFolder.h"
#include "ZODLog.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// The 45 lines of a configuration, in file order.
using TConfigLines = std::vector<std::string>;

// Lines 30..44 all differ from their defaults.
const TConfigLines cDemoConfig = {
    "en", "400", "10", "5", "100", "250", "80", "60", "44100", "-1", // 0..9
    "-1", "0", "-1", "1", "100", "0", "2", "0", "0", "-1",           // 10..19
    "0", "0", "0", "1024", "768", "60", "0", "0", "0", "0",          // 20..29
    "0", "-1", "-1", "-1", "-1", "0", "0", "-1", "2", "-1",          // 30..39
    "0", "45", "20", "1", "-1"};                                     // 40..44

// Each line gets a CRLF ending, the last one too, so {"en", "400"} becomes "en\r\n400\r\n" and a
// 45-line configuration ends in a line break.
std::string Joined(const TConfigLines& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Every configuration global as text, in file order, so that whole configurations compare at once.
TConfigLines ConfigGlobals()
{
    // Formats each global with TLineBuffer's writers, then reads the text back line by line, so
    // each entry is exactly the text of its line and a boolean shows in whatever form
    // WriteBoolLine produces.
    TLineBuffer buffer;
    buffer.WriteTextLine(lng);
    // The write order fixes the indices the tests use: lng 0, movespeed..soundrate 1..8,
    // soundon..leveling 9..12, texquality 13, aaindex 16, cardsize 17, vsyncon..torchshadows
    // 26..37 (shadows 36), shadowmode 38, desiredfps 41, maxvd 42, adventure 43, fullmute 44;
    // moving one write shifts every later comparison.
    for (const int32_t value : {movespeed, turnspeed, minvd, fogdist, camdist, soundvol, musicvol, soundrate})
        buffer.WriteIntLine(value);
    for (const bool value : {soundon, musicon, showbtllog, leveling}) buffer.WriteBoolLine(value);
    buffer.WriteIntLine(texquality);
    buffer.WriteIntLine(brightness);
    buffer.WriteBoolLine(lessredraws);
    buffer.WriteIntLine(aaindex);
    buffer.WriteIntLine(cardsize);
    for (const bool value : {randommode, tooltips, hardcore}) buffer.WriteBoolLine(value);
    buffer.WriteIntLine(difficulty);
    buffer.WriteBoolLine(fullscreen);
    for (const int32_t value : {fswidth, fsheight, fsrefresh}) buffer.WriteIntLine(value);
    for (const bool value : {vsyncon, no3ddoors, nolights, nofire, multithread, poorquality, extdmginfo, autodeck,
                             nograss, shortbtllog, shadows, torchshadows})
        buffer.WriteBoolLine(value);
    buffer.WriteIntLine(shadowmode);
    buffer.WriteBoolLine(globalcast);
    buffer.WriteBoolLine(desiredfpson);
    for (const int32_t value : {desiredfps, maxvd, adventure}) buffer.WriteIntLine(value);
    buffer.WriteBoolLine(fullmute);
    TConfigLines lines;
    TLineBuffer back;
    back.SetText(buffer.Text(), "");
    for (int i = 0; i < back.Count(); ++i) lines.push_back(back.ReadTextLine(i));
    return lines;
}

class GameConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ReadConfig, GamePath and the adventure list are looked up under gamedir, so it points at
        // the temporary folder for the whole test.
        gamedir = folder.path.string();
        folder.Write("text/adventureid.txt", "map_\r\nmoor_\r\nfen_\r\n");
    }
    // The configuration is the process's: the tests of the game's rules that run after these read what they found
    // (a hardcore game saves at every level change), so the values from before are read back in.
    void TearDown() override
    {
        // Writing the starting configuration and reading it again puts every global and derived
        // value back; gamedir is cleared only afterwards because ReadConfig still needs it.
        WriteConfig(startingConfig);
        ReadConfig();
        gamedir.clear();
    }

    void WriteConfig(const TConfigLines& lines) const { folder.Write("gh.cfg", Joined(lines)); }
    // Reads a configuration and answers what ReadConfig raised (cNoException when nothing).
    std::string ReadWith(const TConfigLines& lines) const
    {
        WriteConfig(lines);
        // MessageOf answers the message of the EGameDataError that ReadConfig raised, or
        // cNoException when the read succeeded.
        return MessageOf<EGameDataError>([] { ReadConfig(); });
    }
    // Error and log messages name the file by this backslash path, so expected messages are built
    // from it.
    std::string ConfigName() const { return GamePath("\\gh.cfg"); }

    TempFolder folder;
    // Initialised when the fixture is constructed, before SetUp changes gamedir, so it holds the
    // configuration in force before the test.
    const TConfigLines startingConfig = ConfigGlobals();
    TScopedValue<std::string> savedAdventure{adventureid};
    TScopedValue<std::string> savedQuality{qualitydir};
    TScopedValue<std::string> savedLanguage{lng};
};

TEST_F(GameConfig, ReadsEveryLineInOrderAndDerivesItsValues)
{
    ASSERT_EQ(ReadWith(cDemoConfig), cNoException);
    // Written back by the same routines, the globals are the file (booleans in their written form).
    EXPECT_EQ(ConfigGlobals(), cDemoConfig);
    EXPECT_EQ(aaindex, 2);
    EXPECT_EQ(viewdist, 20) << "viewdist starts at maxvd";
    EXPECT_EQ(adventureid, "moor_") << "line 1 of adventureid.txt";
    EXPECT_EQ(qualitydir, "hq");
}

TEST_F(GameConfig, AThirtyLineFileTakesTheDefaultsOfTheLaterLines)
{
    ASSERT_EQ(ReadWith(cDemoConfig), cNoException); // every later line differs from its default
    ASSERT_EQ(ReadWith(TConfigLines(cDemoConfig.begin(), cDemoConfig.begin() + 30)), cNoException);
    EXPECT_TRUE(multithread);
    EXPECT_FALSE(poorquality || extdmginfo || autodeck || nograss || torchshadows || globalcast || fullmute);
    EXPECT_TRUE(shortbtllog && shadows && desiredfpson);
    EXPECT_EQ(shadowmode, 1);
    EXPECT_EQ(desiredfps, 30);
    EXPECT_EQ(maxvd, 15);
    // viewdist follows the defaulted maxvd of 15, as it follows a read maxvd.
    EXPECT_EQ(viewdist, 15);
    EXPECT_EQ(adventure, 0);
    // adventure defaults to 0, the first id in the list.
    EXPECT_EQ(adventureid, "map_");
}

TEST_F(GameConfig, BooleansAreNumbersOrTrueAndFalseInAnyCase)
{
    const struct {
        const char* text;
        bool value;
    } cases[] = {{"-1", true}, {"5", true}, {"0", false}, {"True", true}, {"TRUE", true}, {"false", false}};
    for (const auto& c : cases) {
        TConfigLines lines = cDemoConfig;
        // Both kinds of line take the same boolean forms: any integer other than 0 is true, and
        // "true" or "false" in any case.
        lines[9] = c.text;  // soundon: a line without a default
        lines[36] = c.text; // shadows: a line with one
        ASSERT_EQ(ReadWith(lines), cNoException) << c.text;
        EXPECT_EQ(soundon, c.value) << c.text;
        EXPECT_EQ(shadows, c.value) << c.text;
    }
}

TEST_F(GameConfig, ABadOrMissingLineWithoutDefaultRaisesNamingFileAndLineAndChangesNothing)
{
    ASSERT_EQ(ReadWith(cDemoConfig), cNoException);
    const TConfigLines before = ConfigGlobals();
    const struct {
        int line;
        const char* text; // nullptr: the file ends before the line
        std::string reason;
    } cases[] = {
        {3, "x", "'x' is not a valid integer value"},
        {3, "5 ", "'5 ' is not a valid integer value"},
        {9, "yes", "'yes' is not a valid boolean value"},
        {29, "", "'' is not a valid boolean value"},
        {29, nullptr, "missing"},
        {17, nullptr, "missing"},
        {0, nullptr, "missing"},
    };
    for (const auto& c : cases) {
        TConfigLines lines = cDemoConfig;
        // Every line is changed so each value differs from before: "-1" becomes "0", "0" becomes
        // "-1", and other text gets "1" appended ("400" becomes "4001", "en" becomes "en1"), so
        // any global assigned before the failure would show at the comparison below.
        for (std::string& line : lines) line = line == "-1" ? "0" : line == "0" ? "-1" : line + "1";
        if (c.text) lines[c.line] = c.text;
        else lines.resize(c.line);
        EXPECT_EQ(ReadWith(lines), ConfigName() + ", line " + std::to_string(c.line + 1) + ": " + c.reason);
        EXPECT_EQ(ConfigGlobals(), before) << "line " << c.line;
    }
    // With no file at all, the message need only name gh.cfg, and the globals still stay as they
    // were.
    std::filesystem::remove(folder.path / "gh.cfg");
    const std::string missing = MessageOf<EGameDataError>([] { ReadConfig(); });
    EXPECT_NE(missing.find("gh.cfg"), std::string::npos) << missing;
    EXPECT_EQ(ConfigGlobals(), before);
}

TEST_F(GameConfig, TheAntiAliasingLineAndTheLaterLinesFallBackToTheirDefaults)
{
    TConfigLines lines = cDemoConfig;
    // Unlike the lines in ABadOrMissingLineWithoutDefaultRaisesNamingFileAndLineAndChangesNothing,
    // these bad values raise nothing: aaindex falls to 0, shadowmode to 1, desiredfps to 30 and
    // fullmute to false.
    lines[16] = "4x";
    lines[38] = "svm";
    lines[41] = "";
    lines[44] = "maybe";
    ASSERT_EQ(ReadWith(lines), cNoException);
    EXPECT_EQ(aaindex, 0);
    EXPECT_EQ(shadowmode, 1);
    EXPECT_EQ(desiredfps, 30);
    EXPECT_FALSE(fullmute);
}

TEST_F(GameConfig, TextureQualityChoosesTheFolderOrLeavesIt)
{
    const struct {
        const char* quality;
        const char* folder;
    } cases[] = {{"1", "hq"}, {"0", "lq"}, {"2", "lq"}, {"-1", "pq"}, {"-2", "pq"}, {"1", "hq"}};
    for (const auto& c : cases) {
        TConfigLines lines = cDemoConfig;
        lines[13] = c.quality;
        ASSERT_EQ(ReadWith(lines), cNoException);
        EXPECT_EQ(qualitydir, c.folder) << c.quality;
    }
    // QualityDirOf answers an empty folder for 7.
    EXPECT_EQ(QualityDirOf(7), "");
}

TEST_F(GameConfig, AMissingAdventureListOrLineGivesTheDefaultIdAndALogLine)
{
    const struct {
        const char* index;
        bool listPresent;
        const char* id;
    } cases[] = {{"2", true, "fen_"}, {"3", true, "map_"}, {"-1", true, "map_"}, {"1", false, "map_"}};
    for (const auto& c : cases) {
        // The removal lasts for the rest of the loop, which is why the case without a list comes
        // last.
        if (!c.listPresent) std::filesystem::remove(folder.path / "text/adventureid.txt");
        TConfigLines lines = cDemoConfig;
        lines[43] = c.index;
        TGLLogCapture log;
        ASSERT_EQ(ReadWith(lines), cNoException);
        EXPECT_EQ(adventureid, c.id) << c.index;
        // The log names adventureid.txt exactly when the id fell back to the default, so index 2,
        // which finds "fen_", logs nothing.
        EXPECT_EQ(log.Contains("adventureid.txt"), std::string(c.id) == "map_") << c.index;
    }
}

// A number the game cannot use (a card size overflowing the layout, a view distance of no cells, a fog ending
// before it starts) is held at the nearer bound, and the log names the file and line.
TEST_F(GameConfig, NumbersOutsideTheirBoundsAreHeldAtTheNearerOneNamingTheFileAndLine)
{
    const struct {
        int line;
        const char* text;
        int32_t* global;
        int32_t held;
    } cases[] = {
        {17, "2147483647", &cardsize, 50}, {3, "-2147483648", &minvd, 1}, {42, "-2147483648", &maxvd, 1},
        {42, "500", &maxvd, 101},          {4, "0", &fogdist, 20},         {1, "5000", &movespeed, 1999},
        {16, "9", &aaindex, 9},            {8, "-7", &soundrate, -7},     {13, "2", &texquality, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        TConfigLines lines = cDemoConfig;
        lines[static_cast<std::size_t>(c.line)] = c.text;
        TGLLogCapture log;
        ASSERT_EQ(ReadWith(lines), cNoException);
        EXPECT_EQ(*c.global, c.held);
        // A log line is expected only when the value changed; aaindex "9" is held at 9, so
        // to_string(9) equals the text and nothing is logged.
        EXPECT_EQ(log.Contains(ConfigName() + ", line " + std::to_string(c.line + 1) + ": " + c.text),
                  std::to_string(c.held) != c.text);
    }
}

TEST_F(GameConfig, SaveSettingsWritesTheFortyFiveLinesThatReadBack)
{
    ASSERT_EQ(ReadWith(cDemoConfig), cNoException);
    lng = "ru";
    movespeed = 7;
    hardcore = true;
    shadows = false;
    maxvd = 9;
    aaindex = 3;
    const TConfigLines saved = ConfigGlobals();
    SaveSettings();
    // The saved file must match byte for byte the CRLF-joined lines of the globals as they stood
    // before the save.
    EXPECT_EQ(folder.Read("gh.cfg"), Joined(saved));

    // Reading the demo again overwrites every changed global, so the read of the saved file below
    // must restore them itself.
    ASSERT_EQ(ReadWith(cDemoConfig), cNoException);
    WriteConfig(saved);
    ReadConfig();
    EXPECT_EQ(ConfigGlobals(), saved);
    // viewdist is derived again from the maxvd of 9 read back.
    EXPECT_EQ(viewdist, 9);
}

// ---- Localised strings ----

class GameStrings : public ::testing::Test {
protected:
    void SetUp() override { gamedir = folder.path.string(); }
    void TearDown() override { gamedir.clear(); }

    // The table is filled with "old" first; entries the file does not reach come back "", so a
    // successful fill overwrites every slot.
    std::vector<std::string> Fill(const std::string& bytes, const std::string& language = "en", size_t size = 4)
    {
        folder.Write("text/" + language + "/strings.txt", bytes);
        std::vector<std::string> table(size, "old");
        fillstrarr(language, table);
        return table;
    }

    TempFolder folder;
};

using Strings = std::vector<std::string>;

TEST_F(GameStrings, MarksSplitEntriesAndBreakLinesWhileFileBreaksVanish)
{
    // "@" ends an entry and "&" becomes a CRLF inside it; entries past the end of the file become
    // empty.
    EXPECT_EQ(Fill("a@b&c@"), (Strings{"a", "b\r\nc", "", ""}));
    // CRLF, a lone LF and a lone CR in the file are all dropped, joining the pieces into one
    // entry.
    EXPECT_EQ(Fill("ab\r\ncd\nef\rgh@x"), (Strings{"abcdefgh", "x", "", ""})) << "one entry over several lines";
    EXPECT_EQ(Fill(""), (Strings{"", "", "", ""}));
    EXPECT_EQ(Fill("@@@z"), (Strings{"", "", "", "z"}));
    // Spaces are kept as they stand, and each "&" expands on its own, even at the start or end of
    // an entry.
    EXPECT_EQ(Fill("&&@ & "), (Strings{"\r\n\r\n", " \r\n ", "", ""}));
}

// A byte-order mark is checked first, then valid UTF-8 is taken unchanged, and anything else goes
// through the code page of the language, whose code matches in either case ("RU" decodes as "ru").
TEST_F(GameStrings, DecodesByMarkThenUtf8ThenTheLanguageCodePage)
{
    const struct {
        std::string bytes;
        const char* language;
        const char* first;
    } cases[] = {
        {"\xEF\xBB\xBF" "caf\xC3\xA9@", "en", "caf\xC3\xA9"},
        {std::string("\xFF\xFE" "a\0@\0", 6), "en", "a"},
        {std::string("\xFE\xFF\x04\x30\0@", 6), "ru", "\xD0\xB0"},
        {"caf\xC3\xA9@", "en", "caf\xC3\xA9"},
        {"caf\xE9@", "en", "caf\xC3\xA9"},     // Windows-1252
        {"\xE0\xE1@", "ru", "\xD0\xB0\xD0\xB1"}, // Windows-1251
        {"\xE0@", "RU", "\xD0\xB0"},
    };
    for (const auto& c : cases) EXPECT_EQ(Fill(c.bytes, c.language)[0], c.first) << c.language;
}

TEST_F(GameStrings, EntriesBeyondTheTableAreIgnoredAndLogged)
{
    TGLLogCapture log;
    EXPECT_EQ(Fill("a@b@c@d@"), (Strings{"a", "b", "c", "d"}));
    // Four entries with a mark after the fourth fill the table exactly; the trailing "@" does not
    // count as a fifth.
    EXPECT_FALSE(log.Contains("ignored")) << "a final mark adds no entry of its own";
    // The fifth and sixth entries are dropped, and the table keeps its first four.
    EXPECT_EQ(Fill("a@b@c@d@e@f"), (Strings{"a", "b", "c", "d"}));
    EXPECT_TRUE(log.Contains("strings.txt holds more than 4 entries"));

    // The game's own table.
    std::string many;
    // The loop writes 10002 entries, numbered 0 to 10001, into the game's strarr.
    for (int i = 0; i <= 10001; ++i) many += std::to_string(i) + "@";
    folder.Write("text/en/strings.txt", many);
    fillstrarr("en", std::span(strarr.begin(), strarr.end()));
    EXPECT_EQ(strarr[0], "0");
    EXPECT_EQ(strarr[10000], "10000");
    // strarr is a process global, so it is cleared for the tests that follow.
    strarr.Clear();
}

// The game shows entries 0 to 496: a file that ends before the last of them was cut short, which the log says.
TEST_F(GameStrings, AFileEndingBeforeTheEntriesTheGameShowsIsLogged)
{
    // The counts straddle 497, the number of entries the game shows: the log line is expected only
    // below it.
    for (const int entries : {10, 415, 495, 496, 497, 498}) {
        std::string text;
        for (int i = 0; i < entries; ++i) text += "e" + std::to_string(i) + "@";
        TGLLogCapture log;
        // The table of 10001 has room for every entry, so the last one read must be intact whether
        // or not a log line follows.
        EXPECT_EQ(Fill(text, "en", 10001)[entries - 1], "e" + std::to_string(entries - 1));
        EXPECT_EQ(log.Contains("strings.txt ends at entry"), entries < 497) << entries;
        // The last entry without a mark after it, as the adventure's own file ends.
        text.pop_back();
        TGLLogCapture unmarked;
        EXPECT_EQ(Fill(text, "en", 10001)[entries - 1], "e" + std::to_string(entries - 1));
        EXPECT_EQ(unmarked.Contains("strings.txt ends at entry"), entries < 497) << entries << " unmarked";
    }
}

TEST_F(GameStrings, AMissingFileRaisesAndKeepsTheTable)
{
    std::vector<std::string> table(2, "old");
    const std::string message = MessageOf<EGameDataError>([&] { fillstrarr("de", table); });
    EXPECT_NE(message.find("strings.txt"), std::string::npos) << message;
    // A failed fill leaves the table unchanged, unlike a successful one, which blanks the slots it
    // does not reach.
    EXPECT_EQ(table, (Strings{"old", "old"}));
}

} // namespace
