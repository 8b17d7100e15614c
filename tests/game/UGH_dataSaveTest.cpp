// Save games: the player state file (its layout, the explored block sized by the map, the tail defaults of older
// files, the values it refuses or mends), the lists beside it (global scripts, journal, player light, coded perk
// effect names) and the save set of six files, which comes back whole, is refused whole and is replaced whole.
#include "MachineSkip.h"
#include "UGH_data.h"

#include "FileUtils.h"
#include "GLApplicationFileIO.h"
#include "Streams.h"
#include "ZODLog.h"

#include "GameDataFolder.h"
#include "Raises.h"
#include "SaveFaults.h"
#include "SavedTree.h"
#include "UGH_savestore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A stream that takes no byte.
class TRefusingStream : public TMemoryStream {
public:
    int64_t Write(const void*, int64_t) override { return 0; }
};

// A stream hook under which the journal's file takes no byte.
std::unique_ptr<TStream> RefusingJournal(const std::string& name, uint16_t mode)
{
    return mode == fmCreate && name.ends_with("jseq.txt") ? std::make_unique<TRefusingStream>() : nullptr;
}

constexpr int cFixedLines = 4029, cTailLines = 5;

// Distinct values for every field, so that a field written or read in the wrong place shows.
struct TValues {
    int32_t next = 1;
    int32_t Int() { return next++; }
    bool Bool() { return (next++ % 3) != 0; }
    std::string Text()
    {
        std::string text = "t";
        text += std::to_string(next++);
        return text;
    }
};

// A player state with every stored value set, for a map of cells [0..9] x [0..5], the player at (4, 3).
TPlayerState FilledState()
{
    TValues v;
    TPlayerState s;
    character& p = s.player;
    for (int32_t* field : {&p.face, &p.hair, &p.cloth, &p.xp, &p.xpreq, &p.bonuspoints, &s.perkpoints, &s.keys1,
                           &s.keys2, &p.sex, &p.bstr, &p.bint, &p.bspd, &p.bend, &p.bsw, &p.bbw, &p.bar, &p.bmg,
                           &s.levelno, &s.levelsteps})
        *field = v.Int();
    p.sex = 1;
    s.playerx = 4;
    s.playery = 3;
    s.lookside = 2;
    for (std::string& text : s.strvars) text = v.Text();
    for (int32_t& value : s.intvars) value = v.Int();
    for (int32_t& count : s.itemcounts) count = v.Int();
    for (bool& on : p.spellen) on = v.Bool();
    s.equipped[0] = 7, s.equipped[1] = -1, s.equipped[2] = 1000, s.equipped[3] = 12;
    for (int32_t x = 0; x <= 9; ++x)
        for (int32_t y = 0; y <= 5; ++y) s.explored[x][y] = v.Bool();
    s.randommode = true;
    s.activecard = 33;
    s.scriptpopups = false;
    return s;
}

class SaveFiles : public GameDataFolder {
protected:
    // A player state carries the random-mode setting, which the tables' reset leaves alone.
    void TearDown() override
    {
        randommode = false;
        GameDataFolder::TearDown();
    }

    std::string Saved(const std::string& name) const { return folder / ("saves/" + name); }
};

TEST_F(SaveFiles, PlayerStateOfATenBySixMapReadsBackWithItsLayout)
{
    const TPlayerState state = FilledState();
    SavePlayer(state, 9, 5, folder / "chsave2.sav");
    EXPECT_FALSE(levelbusy || levelsaving);

    const std::vector<std::string> lines = ReadLines(folder / "chsave2.sav");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(cFixedLines + 10 * 6 + cTailLines));
    // The base skills are stored bar before bmg.
    EXPECT_EQ(lines[19], std::to_string(state.player.bar));
    EXPECT_EQ(lines[20], std::to_string(state.player.bmg));
    EXPECT_EQ(lines[23], state.strvars[0]);
    EXPECT_EQ(lines[4026], state.player.spellen[1000] ? "-1" : "0");
    EXPECT_EQ(lines[4027], "7");
    // The explored block, x outer: cell (x, y) at 4029 + 6x + y.
    for (int32_t x = 0; x <= 9; ++x)
        for (int32_t y = 0; y <= 5; ++y)
            EXPECT_EQ(lines[cFixedLines + 6 * x + y], state.explored[x][y] ? "-1" : "0") << x << ", " << y;
    EXPECT_EQ(std::vector<std::string>(lines.end() - cTailLines, lines.end()),
              (std::vector<std::string>{"1000", "-1", "33", "12", "0"}));

    character base;
    base.name = "from the character file";
    base.lvl = 5;
    TPlayerState expected = state;
    expected.player.name = base.name;
    expected.player.lvl = base.lvl;
    EXPECT_EQ(LoadPlayer(folder / "chsave2.sav", 9, 5, base), expected);
    EXPECT_FALSE(levelbusy);
}

TEST_F(SaveFiles, PlayerStateTailTakesItsDefaultsAndWornItemsOutsideTheTableAreTakenOff)
{
    TPlayerState state = FilledState();
    state.equipped[0] = 1001;
    state.equipped[1] = -2;
    state.lookside = 4;
    SavePlayer(state, 9, 5, folder / "full.sav");
    std::vector<std::string> lines = ReadLines(folder / "full.sav");

    // An older game's file ends after equipped[2].
    lines.resize(cFixedLines + 60 + 1);
    WriteLines("old.sav", lines);
    TGLLogCapture log;
    const TPlayerState old = LoadPlayer(folder / "old.sav", 9, 5, character{});
    EXPECT_EQ(old.equipped[2], 1000);
    EXPECT_FALSE(old.randommode);
    EXPECT_EQ(old.activecard, 0);
    EXPECT_EQ(old.equipped[3], -1);
    EXPECT_TRUE(old.scriptpopups);
    EXPECT_EQ(old.equipped[0], -1);
    EXPECT_EQ(old.equipped[1], -1);
    // Each taken off in words, naming its line.
    for (const auto& [line, id] : {std::pair{4028, 1001}, std::pair{4029, -2}})
        EXPECT_TRUE(log.Contains(folder / "old.sav" + ", line " + std::to_string(line) + ": worn item " +
                                 std::to_string(id) + " is no item (-1..1000): it is taken off"))
            << line;
    EXPECT_EQ(old.lookside, 0);
    EXPECT_EQ(old.explored, state.explored);

    // Bad tail values take the defaults too.
    lines.resize(cFixedLines + 60);
    for (const char* bad : {"x", "-1", "1.5", "", "-1"}) lines.push_back(bad);
    WriteLines("bad.sav", lines);
    const TPlayerState mended = LoadPlayer(folder / "bad.sav", 9, 5, character{});
    EXPECT_EQ(mended.equipped[2], -1);
    EXPECT_TRUE(mended.randommode);
    EXPECT_EQ(mended.activecard, 0);
    EXPECT_EQ(mended.equipped[3], -1);
    EXPECT_TRUE(mended.scriptpopups);
}

TEST_F(SaveFiles, PlayerStateThatCannotBeReadIsRefusedNamingFileAndLine)
{
    SavePlayer(FilledState(), 9, 5, folder / "good.sav");
    const std::vector<std::string> good = ReadLines(folder / "good.sav");
    struct TCase {
        int line;
        std::string value;
        std::string reason;
    };
    const TCase cases[] = {
        {0, "x", "line 1:"},         // player.face
        {20, "", "line 21:"},        // bmg
        {1500, "1e3", "line 1501:"}, // an intvar
        {4028, "?", "line 4029:"},   // equipped[1]
        {7, "10", "line 8: the player cell (10, 3) lies outside the map"},
        {8, "-1", "line 8: the player cell (4, -1) lies outside the map"},
        // Numbers outside what the game can use.
        {3, "-1", "line 4: experience -1 lies outside 0..2147483647"},
        {12, "2", "line 13: sex 2 lies outside 0..1"},
        {13, "-2147483648", "line 14: strength -2147483648 lies outside 0..100000"},
        {2025, "-1", "line 2026: item count -1 lies outside 0..1000000"},
        // The steps times the level are experience: they stay far inside Integer.
        {22, "2147483647", "line 23: steps 2147483647 lies outside 0..1000000"},
        {22, "99999999999", "line 23: steps '99999999999' lies outside 0..1000000"},
    };
    for (const TCase& c : cases) {
        std::vector<std::string> lines = good;
        lines[c.line] = c.value;
        WriteLines("bad.sav", lines);
        const std::string message = MessageOf<EGameDataError>([&] { LoadPlayer(folder / "bad.sav", 9, 5, {}); });
        EXPECT_NE(message.find("bad.sav, " + c.reason), std::string::npos) << message;
        EXPECT_FALSE(levelbusy);
    }
    // A file that ends inside the fixed lines is refused at the first line it lacks, among the script texts too
    // (which may be empty but are there).
    for (const int kept : {28, 2000, 4027}) {
        WriteLines("short.sav", std::vector<std::string>(good.begin(), good.begin() + kept));
        EXPECT_EQ(MessageOf<EGameDataError>([&] { LoadPlayer(folder / "short.sav", 9, 5, {}); }),
                  folder / "short.sav" + ", line " + std::to_string(kept + 1) + ": missing");
    }

    // The explored block holds at most 101 x 101 cells.
    for (const auto& [maxx, maxy] : {std::pair{101, 5}, std::pair{5, -1}}) {
        EXPECT_NE(MessageOf<EGameDataError>([&] { LoadPlayer(folder / "good.sav", maxx, maxy, {}); }), cNoException);
        EXPECT_NE(MessageOf<EGameDataError>([&] { SavePlayer(FilledState(), maxx, maxy, folder / "big.sav"); }),
                  cNoException);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "big.sav"));
    EXPECT_FALSE(levelbusy || levelsaving);
}

TEST_F(SaveFiles, GlobalScriptListGivesTheNamesWhoseScriptExists)
{
    for (const char* name : {"alpha", "gamma"}) folder.Write(std::string("scripts/") + name + ".txt", "Wait 1\r\n");
    folder.Write("outside.txt", "Wait 1\r\n");
    gslist.resize(3);
    gslist[0].id = "alpha";
    gslist[1].id = "beta";
    gslist[2].id = "gamma";
    SaveGS(folder / "gslist.txt");
    EXPECT_EQ(ReadLines(folder / "gslist.txt"), (std::vector<std::string>{"alpha", "beta", "gamma"}));
    EXPECT_EQ(LoadGS(folder / "gslist.txt"), (std::vector<std::string>{"alpha", "gamma"}));

    // Names that lead out of the scripts folder are skipped; names after the 10001st are not read.
    std::vector<std::string> lines = {"..\\outside", "../outside", "", "gamma"};
    lines.resize(10001, "beta");
    lines.resize(200000, "alpha");
    WriteLines("long.txt", lines);
    TGLLogCapture log;
    EXPECT_EQ(LoadGS(folder / "long.txt"), (std::vector<std::string>{"gamma"}));
    EXPECT_EQ(log.Texts(), std::vector<std::string>{"The global script list holds 200000 lines: the names after the "
                                                    "first 10001 are not read.\r\nFile: " + folder / "long.txt"})
        << "the lines not read are said once";
    EXPECT_NE(MessageOf<EGameDataError>([&] { LoadGS(folder / "missing.txt"); }), cNoException);
}

TEST_F(SaveFiles, JournalSequenceReadsEveryLineAndAnEmptyFileAsTheFirstEntry)
{
    jseq = {0, 12, 10000, 7};
    SaveJSeq(folder / "jseq.txt");
    EXPECT_EQ(LoadJSeq(folder / "jseq.txt"), jseq);

    folder.Write("empty.txt", "");
    EXPECT_EQ(LoadJSeq(folder / "empty.txt"), TDynArray<int32_t>{0});
    folder.Write("bad.txt", "0\r\n4\r\nfour\r\n");
    EXPECT_NE(MessageOf<EGameDataError>([&] { LoadJSeq(folder / "bad.txt"); }).find("bad.txt, line 3"),
              std::string::npos);

    // Entries name journal files 0..10000, each unlocked once.
    for (const auto& [entry, message] : {std::pair{"-5", "line 2: journal entry -5 lies outside 0..10000"},
                                         std::pair{"2147483647", "line 2: journal entry 2147483647 lies outside "
                                                                 "0..10000"}}) {
        folder.Write("range.txt", std::string("0\r\n") + entry + "\r\n");
        EXPECT_EQ(MessageOf<ENumberRangeError>([&] { LoadJSeq(folder / "range.txt"); }),
                  folder / "range.txt" + ", " + message);
    }
    std::string many;
    for (int line = 0; line < 10002; ++line) many += "0\r\n";
    folder.Write("many.txt", many);
    EXPECT_EQ(MessageOf<ENumberRangeError>([&] { LoadJSeq(folder / "many.txt"); }),
              folder / "many.txt" + ": 10002 journal entries, more than the 10001 a journal holds");
}

// The level's player light is written into the level's folder; a saved game's goes with its set (WriteSaveSet),
// and no other reason writes one anywhere.
TEST_F(SaveFiles, PlayerLightIsWrittenIntoTheLevelAloneAndReadWithItsRanges)
{
    mapid = "fen";
    savelight(0.25, 0.0012, 0.00005, 1.0, 0.5, 0.0, 1);
    EXPECT_EQ(ReadLines(folder / "levels/fen/lightdata.txt"),
              (std::vector<std::string>{"2500", "12", "0", "255", "128", "0"}));
    EXPECT_EQ(ReadLightData(folder / "levels/fen/lightdata.txt"),
              (playerlightvalues{0.25, 0.0012, 0.0, 1.0, 128 / 255.0, 0.0}));

    // Any other reason writes nothing; nor does a map id that is not a folder name.
    std::filesystem::remove_all(folder.path / "saves");
    for (const int32_t reas : {0, 2, 3}) savelight(1, 1, 1, 1, 1, 1, reas);
    mapid = "..";
    savelight(1, 1, 1, 1, 1, 1, 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "saves"));
    EXPECT_FALSE(std::filesystem::exists(folder.path / "levels/lightdata.txt"));
    EXPECT_EQ(ReadLines(folder / "levels/fen/lightdata.txt"),
              (std::vector<std::string>{"2500", "12", "0", "255", "128", "0"}));

    const std::string file = folder / "levels/fen/lightdata.txt";
    folder.Write("levels/fen/lightdata.txt", "5000\r\n0\r\nx\r\n");
    EXPECT_NE(MessageOf<EGameDataError>([&] { ReadLightData(file); }), cNoException);
    // OpenGL takes no negative attenuation, and a colour is 0..255.
    for (const auto& [lines, message] :
         {std::pair{"-1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n", "line 1: attenuation -1 lies outside 0..2147483647"},
          std::pair{"0\r\n0\r\n0\r\n0\r\n-2147483648\r\n0\r\n", "line 5: colour -2147483648 lies outside 0..255"},
          std::pair{"0\r\n0\r\n0\r\n0\r\n0\r\n256\r\n", "line 6: colour 256 lies outside 0..255"}}) {
        folder.Write("levels/fen/lightdata.txt", lines);
        EXPECT_EQ(MessageOf<ENumberRangeError>([&] { ReadLightData(file); }), file + ", " + message);
    }
}

TEST_F(SaveFiles, CodedPerkEffectNamesFillTheTableAndAMissingFileChangesNothing)
{
    cpenames[5] = "kept";
    EXPECT_NE(MessageOf<EGameDataError>([] { getcpeids(); }).find("cpe.txt"), std::string::npos);
    EXPECT_EQ(cpenames[5], "kept");

    folder.Write("text/en/cpe.txt", "Thick skin\r\nSecond wind\r\n");
    getcpeids();
    EXPECT_EQ(cpenames[0], "Thick skin");
    EXPECT_EQ(cpenames[1], "Second wind");
    EXPECT_EQ(cpenames[5], "");
    EXPECT_EQ(cpenames[100], "");
}

// A running game on a 10 x 6 level whose free meshes 3 and 4 have been moved and hidden since the map was read.
class SaveSet : public SaveFiles {
protected:
    void SetUp() override
    {
        SaveFiles::SetUp();
        TLevelData level;
        level.mapmaxx = 9;
        level.mapmaxy = 5;
        ClearLevelTables(level);
        level.mapid = "fen";
        level.mapname = "fen";
        level.startx = level.starty = 1;
        level.mapmonsters.Fill(true);
        level.levelgrid[4][3].trap = true;
        level.levelgrid[4][3].traptype = 11;
        for (int i = 0; i < 5; ++i) {
            freemesh& mesh = level.mapfreemeshes[i];
            mesh.enabled = true;
            mesh.name = "pillar";
            mesh.x = 20 * i;
        }
        level.freemeshes = level.mapfreemeshes;
        level.freemeshes[3].x = 75;
        level.freemeshes[3].rx = -12.5;
        level.freemeshes[4].enabled = false;
        SwapLevelData(level);

        TPlayerState state = FilledState();
        state.player.name = state.player.oname = "Ysolde";
        state.player.lvl = 3;
        state.player.strength = 14;
        SwapPlayerState(state);
        jseq = {0, 4, 9};
        gslist.resize(2);
        gslist[0].id = "clock";
        gslist[1].id = "gone";
        folder.Write("scripts/clock.txt", "Wait 1\r\n");
    }

    // Everything a save set replaces or leaves alone. Cells outside the map are left out: a map read makes them
    // anew.
    struct TGame {
        TLevelData level;
        TPlayerState state;
        TDynArray<int32_t> jseq;
        std::size_t scripts;
        bool operator==(const TGame&) const = default;
    };
    static TGame Game()
    {
        TLevelData level = CurrentLevelData();
        static const lcell empty;
        for (int32_t x = 0; x <= 100; ++x)
            for (int32_t y = 0; y <= 100; ++y)
                if ((x > level.mapmaxx || y > level.mapmaxy) && level.levelgrid[x][y] != empty)
                    level.levelgrid[x][y] = empty;
        return {std::move(level), CurrentPlayerState(0), jseq, gslist.size()};
    }

    // The files of the set the marker names.
    std::map<std::string, std::string> CurrentSet() const
    {
        const std::string set = SavedSetPath();
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path / set))
            if (entry.is_regular_file() && entry.path().filename() != "current.txt")
                files[entry.path().filename().string()] = folder.Read(set + entry.path().filename().string());
        return files;
    }
    // The names in the saves folder and beside it, folders with a "/".
    std::set<std::string> SavesEntries() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path)) {
            const std::string name = std::filesystem::relative(entry.path(), folder.path).string();
            if (name.starts_with("saves")) names.insert(name + (entry.is_directory() ? "/" : ""));
        }
        return names;
    }

    // Kills a save of game 9 over the set of game 4 at the steps of the given share in turn, every cKillShares-th
    // from the share's own (0: the first, tenth, ...; 1: the second, eleventh, ...): what failed, "" when the old
    // set or the new one loads each time and the next start removes no set.
    std::string KillAtTheStepsOfShare(std::size_t share);

    // Checks with games 1, 2 and 3 each kept aside whole that a set the marker does not name is loaded and kept
    // until a newer save replaces it, in the saves folder as run gives it (calling the checks where it is, then
    // answering what they answered): what failed, "" when all held; none when run cannot give that folder.
    std::optional<std::string> CheckSetsTheMarkerDoesNotName(
        const std::function<std::optional<std::string>(const std::function<std::string()>&)>& run);

    // Copies the folder from to to, each entry with the time it was last written, which the choice of a set goes
    // by where the marker names none.
    static void CopyWithTimes(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(from))
            std::filesystem::last_write_time(to / std::filesystem::relative(entry.path(), from),
                                             entry.last_write_time());
    }

    const playerlightvalues light{0.5, 0.01, 0.02, 1.0, 51 / 255.0, 0.0};
};

// Runs body in a child process once enter has made it what the test needs: what the body answers, "" when all it
// checked held; none when enter cannot do that here.
std::optional<std::string> InChild(const std::function<bool()>& enter, const std::function<std::string()>& body)
{
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(report[0]);
        if (!enter()) std::_Exit(2);
        std::string answer;
        try {
            answer = body();
        } catch (const Exception& e) {
            answer = "raised: " + e.Message();
        }
        (void)!::write(report[1], answer.data(), answer.size());
        std::_Exit(0);
    }
    ::close(report[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the child ended with status " + std::to_string(status);
    return answer;
}

// InChild with a mount namespace of its own, in which a tmpfs of the given options is mounted on where (made when
// missing); none when nothing can be mounted here.
std::optional<std::string> InMountedChild(const std::filesystem::path& where, const char* options,
                                          const std::function<std::string()>& body)
{
    std::filesystem::create_directories(where);
    return InChild(
        [&] {
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", where.c_str(), "tmpfs", 0, options) == 0;
        },
        body);
}

// InChild as a player without rights over what root made (the user and group "nobody"); none when the process
// cannot become that player.
std::optional<std::string> InChildAsPlayer(const std::function<std::string()>& body)
{
    return InChild([] { return ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0; },
                   body);
}


// What a child as another player answers where the file system does not check rights.
constexpr const char* cRightsUnchecked = "rights are not checked here";

// What a checking child answers: the first check that failed.
std::string Failed(bool held, const std::string& what)
{
    return held ? std::string() : what + "; ";
}

TEST_F(SaveSet, WrittenAndReadBackRestoresTheGameWithTheMovedAndHiddenFreeMeshes)
{
    const TGame saved = Game();
    WriteSaveSet(light, 33);
    EXPECT_EQ(CurrentSet().size(), SaveSetFiles().size());
    EXPECT_EQ(SavesEntries().size(), 3 + SaveSetFiles().size()) << "the folder, its marker, the set folder and its files";
    EXPECT_FALSE(levelbusy);

    ResetGameTables();
    const TSavedGame game = ReadSaveSet();
    EXPECT_FALSE(levelbusy);
    EXPECT_EQ(game.gsnames, std::vector<std::string>{"clock"});
    EXPECT_EQ(game.light, light);
    EXPECT_EQ(game.activecard, 33);
    EXPECT_TRUE(gslist.empty());
    EXPECT_TRUE(camsnap);

    // The working free meshes are the level's free meshes now, in the map's table as well.
    EXPECT_EQ(freemeshes[3].x, 75);
    EXPECT_EQ(freemeshes[3].rx, -12.5);
    EXPECT_FALSE(freemeshes[4].enabled);
    EXPECT_EQ(mapfreemeshes, saved.level.freemeshes);
    TGame expected = saved;
    expected.level.mapfreemeshes = expected.level.freemeshes;
    expected.scripts = 0;
    EXPECT_EQ(Game(), expected);
}

TEST_F(SaveSet, MissingOrBrokenSetIsRefusedAndTheGameStaysAsItWas)
{
    WriteSaveSet(light, 33);
    // What the readers refuse themselves: in a set without a record, as an earlier version wrote it.
    std::filesystem::remove(folder.path / SavedSetPath() / "record.txt");
    const std::map<std::string, std::string> good = CurrentSet();
    const std::string set = SavedSetPath();
    // The running game differs from the saved one.
    playerx = 2;
    levelgrid[1][1].wall = true;
    jseq.push_back(5);
    player.name = "changed";
    const TGame running = Game();

    const std::string savedPlayer = good.at("chsave1.sav");
    const auto lineStart = [&](int line) {
        std::size_t at = 0;
        for (int i = 0; i < line; ++i) at = savedPlayer.find("\r\n", at) + 2;
        return at;
    };
    std::string damagedPlayer = savedPlayer;
    damagedPlayer[lineStart(500)] = 'x';
    // A level below 0: the line holds "3".
    const std::string negativeLevel = savedPlayer.substr(0, lineStart(1)) + "-5" + savedPlayer.substr(lineStart(1) + 1);

    struct TCase {
        std::string file;
        std::string bytes; // empty: the file is removed
    };
    const TCase cases[] = {
        {"saved.map", ""},
        {"chsave1.sav", ""},
        {"chsave2.sav", ""},
        {"saved.map", "23\r\nfen\r\n"},
        {"saved.map", good.at("saved.map").substr(0, 5000)},
        {"chsave2.sav", good.at("chsave2.sav").substr(0, 20000)},
        // The player's file, which the game writes whole: cut short in the spell book or before its last line,
        // or with a spell book line damaged.
        {"chsave1.sav", savedPlayer.substr(0, lineStart(600))},
        {"chsave1.sav", savedPlayer.substr(0, lineStart(1120))},
        {"chsave1.sav", damagedPlayer},
        {"chsave1.sav", negativeLevel},
        {"jseq.txt", "0\r\nseven\r\n"},
        {"lightdata.txt", "5000\r\n"},
    };
    for (const TCase& c : cases) {
        for (const auto& [name, bytes] : good) folder.Write(set + name, bytes);
        if (c.bytes.empty()) std::filesystem::remove(folder.path / set / c.file);
        else folder.Write(set + c.file, c.bytes);
        EXPECT_NE(MessageOf<EGameDataError>([] { ReadSaveSet(); }).find(c.file), std::string::npos) << c.file;
        EXPECT_TRUE(Game() == running) << c.file;
        EXPECT_FALSE(levelbusy);
    }

    // Without a journal sequence or a script list the game starts them afresh.
    for (const auto& [name, bytes] : good) folder.Write(set + name, bytes);
    std::filesystem::remove(folder.path / set / "jseq.txt");
    std::filesystem::remove(folder.path / set / "gslist.txt");
    EXPECT_TRUE(ReadSaveSet().gsnames.empty());
    EXPECT_EQ(jseq, TDynArray<int32_t>{0});
}

// A set an earlier version wrote, without a record, loads as it always did and a start keeps it; the next save
// replaces it with a set that has its record.
TEST_F(SaveSet, ASetOfTheEarlierVersionWithoutARecordLoadsAndTheNextSaveReplacesIt)
{
    const TGame saved = Game();
    WriteSaveSet(light, 33);
    std::filesystem::remove(folder.path / SavedSetPath() / "record.txt");
    const std::string earlier = SavedSetPath();
    const std::set<std::string> entries = SavesEntries();
    ClearUnfinishedSave();
    EXPECT_EQ(SavesEntries(), entries);

    ResetGameTables();
    const TSavedGame game = ReadSaveSet();
    EXPECT_EQ(game.activecard, 33);
    EXPECT_EQ(game.passedOver, "");
    TGame expected = saved;
    expected.level.mapfreemeshes = expected.level.freemeshes;
    expected.scripts = 0;
    EXPECT_EQ(Game(), expected);

    WriteSaveSet(light, 34);
    EXPECT_NE(SavedSetPath(), earlier);
    EXPECT_EQ(CurrentSet().size(), SaveSetFiles().size());
    EXPECT_EQ(ReadSaveSet().activecard, 34);
    // The set it replaced stays beside it until the next save.
    EXPECT_EQ(SavesEntries().size(), 4 + 2 * SaveSetFiles().size() - 1);
    WriteSaveSet(light, 35);
    EXPECT_FALSE(std::filesystem::exists(folder.path / earlier));
    EXPECT_EQ(SavesEntries().size(), 4 + 2 * SaveSetFiles().size());
}

TEST_F(SaveSet, FailedWriteLeavesTheOldSetWhole)
{
    WriteSaveSet(light, 33);
    const std::map<std::string, std::string> old = CurrentSet();
    const std::set<std::string> entries = SavesEntries();
    player.name = "renamed";
    jseq.push_back(11);

    // The journal's file takes no byte: the set is not stored.
    {
        const TStreamHook refusing(RefusingJournal);
        EXPECT_NE(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 1); }).find("jseq.txt"), std::string::npos);
    }
    EXPECT_EQ(TreesDiffer(CurrentSet(), old), "");
    EXPECT_EQ(SavesEntries(), entries);

    // A level that cannot be stored fails the first file.
    mapmaxx = 120;
    EXPECT_NE(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 1); }), cNoException);
    EXPECT_EQ(TreesDiffer(CurrentSet(), old), "");
    EXPECT_EQ(SavesEntries(), entries);
    EXPECT_FALSE(levelbusy);
}

TEST_F(SaveSet, ALinkedSavesFolderKeepsItsLinkAndTheFolderItLeadsToHoldsEachSet)
{
    const std::filesystem::path mine = folder.path / "elsewhere/mine";
    std::filesystem::create_directories(mine);
    std::filesystem::create_directory_symlink(mine, folder.path / "saves");
    for (const int32_t card : {1, 2, 3}) {
        SCOPED_TRACE(card);
        WriteSaveSet(light, card);
        ASSERT_TRUE(std::filesystem::is_symlink(folder.path / "saves"));
        EXPECT_EQ(std::filesystem::read_symlink(folder.path / "saves"), mine);
        EXPECT_EQ(CurrentSet().size(), SaveSetFiles().size());
        EXPECT_EQ(ReadSaveSet().activecard, card);
        // Nothing is left beside the link, and the folder it leads to holds the marker, the set and the one before.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path / "elsewhere"), {}), 1);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mine), {}), std::min(card, 2) + 1);
    }
}

// A saves link that leads nowhere (a drive not mounted) gets no folders made where it leads, and a file where the
// folder belongs is left as it is: each is said in words, by a save and by a load.
TEST_F(SaveSet, ASavesLinkLeadingNowhereOrAFileInTheFoldersPlaceIsSaidAndLeftAlone)
{
    const std::filesystem::path saves = folder.path / "saves", away = folder.path / "unmounted/drive/saves";
    const std::string where = ".\r\nFolder: " + saves.string() + "/";
    std::filesystem::create_directory_symlink(away, saves);
    const std::string nowhere = "saves: it is a link to " + away.string() + ", which is not there";
    EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 1); }),
              "The game cannot be saved: " + nowhere + where);
    EXPECT_EQ(MessageOf<EGameDataError>([] { ReadSaveSet(); }), "The game cannot be loaded: " + nowhere + where);
    EXPECT_FALSE(std::filesystem::exists(folder.path / "unmounted"));
    EXPECT_EQ(std::filesystem::read_symlink(saves), away);

    std::filesystem::remove(saves);
    folder.Write("saves", "a file");
    EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 1); }),
              "The game cannot be saved: saves: it is not a folder" + where);
    EXPECT_EQ(folder.Read("saves"), "a file");
}

// A shared install keeps only its saves folder writable, in a program folder the player may read or only enter:
// the player's saves go into sets inside it, as the folder above cannot take the fresh folder of an exchange, nor
// perhaps be opened for the lock, and load back.
TEST_F(SaveSet, AWritableSavesFolderInAFolderThePlayerCannotWriteTakesItsSets)
{
    if (::geteuid() != 0) SKIP_ON_THIS_MACHINE() << "only root can become a player without rights over the folder here";
    const std::filesystem::path saves = folder.path / "saves";
    for (const auto mode : {std::filesystem::perms(0755), std::filesystem::perms(0711)}) {
        SCOPED_TRACE(static_cast<int>(mode));
        std::filesystem::remove_all(saves);
        std::filesystem::create_directories(saves);
        std::filesystem::permissions(folder.path, mode);
        std::filesystem::permissions(saves, std::filesystem::perms::all);
        const std::optional<std::string> checked = InChildAsPlayer([&] {
            if (::access(folder.path.c_str(), W_OK) == 0) return std::string(cRightsUnchecked);
            std::string failed;
            for (const int32_t card : {1, 2}) {
                WriteSaveSet(light, card);
                failed += Failed(ReadSaveSet().activecard == card, "the set of save " + std::to_string(card) + " loads");
            }
            return failed;
        });
        std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
        ASSERT_TRUE(checked) << "the process cannot become another player here";
        if (*checked == cRightsUnchecked) SKIP_ON_THIS_MACHINE() << "the file system grants what the rights deny";
        EXPECT_EQ(*checked, "");
    }
}

// A saves folder the player may not look into is said so on a load, not taken for a folder without a saved game.
TEST_F(SaveSet, ALoadFromASavesFolderThePlayerCannotReadSaysSo)
{
    WriteSaveSet(light, 1);
    std::filesystem::permissions(folder.path, std::filesystem::perms(0755));
    std::filesystem::permissions(folder.path / "saves", std::filesystem::perms::owner_all);
    const std::string expected = "The game cannot be loaded: saves: permission denied.\r\nFolder: " +
                                 std::filesystem::canonical(folder.path / "saves").string() + "/";
    if (::geteuid() != 0) SKIP_ON_THIS_MACHINE() << "only root can become a player without rights over the folder here";
    const std::optional<std::string> checked = InChildAsPlayer([&] {
        if (::access((folder.path / "saves").c_str(), R_OK) == 0) return std::string(cRightsUnchecked);
        const std::string message = MessageOf<EGameDataError>([] { ReadSaveSet(); });
        return Failed(message == expected, "message: " + message);
    });
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
    ASSERT_TRUE(checked) << "the process cannot become another player here";
    if (*checked == cRightsUnchecked) SKIP_ON_THIS_MACHINE() << "the file system grants what the rights deny";
    EXPECT_EQ(*checked, "");
}

// A marked set folder the player may not look into is said so on a load, not taken for a set missing its files,
// and a save goes into a free set folder beside it.
TEST_F(SaveSet, AMarkedSetFolderThePlayerCannotReadIsSaidSoAndASaveGoesIntoAFreeOne)
{
    if (::geteuid() != 0) SKIP_ON_THIS_MACHINE() << "only root can become a player without rights over the folder here";
    WriteSaveSet(light, 1);
    const std::filesystem::path marked = folder.path / SavedSetPath();
    std::filesystem::permissions(folder.path, std::filesystem::perms(0755));
    std::filesystem::permissions(folder.path / "saves", std::filesystem::perms::all);
    std::filesystem::permissions(marked, std::filesystem::perms::none);
    const std::optional<std::string> checked = InChildAsPlayer([&] {
        if (::access(marked.c_str(), R_OK) == 0) return std::string(cRightsUnchecked);
        const std::string message = MessageOf<EGameDataError>([] { ReadSaveSet(); });
        std::string failed = Failed(message == "The game saved at a time unknown cannot be loaded: the folder cannot "
                                               "be looked into: permission denied.\r\nPassed over: " +
                                                   marked.string(),
                                    "message: " + message);
        const std::string saved = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 2); });
        failed += Failed(saved == cNoException, "the save goes into a free set: " + saved);
        return failed + Failed(ReadSaveSet().activecard == 2, "the new set loads");
    });
    std::filesystem::permissions(marked, std::filesystem::perms::owner_all);
    std::filesystem::permissions(folder.path, std::filesystem::perms::owner_all);
    ASSERT_TRUE(checked) << "the process cannot become another player here";
    if (*checked == cRightsUnchecked) SKIP_ON_THIS_MACHINE() << "the file system grants what the rights deny";
    EXPECT_EQ(*checked, "");
}

TEST_F(SaveSet, ASavesFolderThatCannotBeWrittenIsReportedAndLeftAlone)
{
    WriteSaveSet(light, 33);
    const std::map<std::string, std::string> old = CurrentSet();
    const std::filesystem::path saves = folder.path / "saves";
    std::filesystem::permissions(saves, std::filesystem::perms(0555));
    player.name = "renamed";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 1); });
        EXPECT_TRUE(message.starts_with("The game cannot be saved: saves: the folder is marked read-only. Make the "
                                        "folder writable for the player again, then save again.\r\nFolder: "))
            << message;
        EXPECT_EQ(TreesDiffer(CurrentSet(), old), "");
        EXPECT_EQ(std::filesystem::status(saves).permissions(), std::filesystem::perms(0555));
    }
    std::filesystem::permissions(saves, std::filesystem::perms(0755));
}

TEST_F(SaveSet, TwoGamesSavingIntoOneFolderLeaveOneWholeSetOfAGameThatSaidSaved)
{
    // Two games (processes, each with a player, a level and a journal of its own) save together in each round,
    // when the test says go; each answers whether it said "saved" and whether it waited for the other's save.
    constexpr int cRounds = 6;
    int go[2][2], said[2];
    ASSERT_EQ(::pipe(said), 0);
    pid_t games[2];
    for (int game = 0; game < 2; ++game) {
        ASSERT_EQ(::pipe(go[game]), 0);
        games[game] = fork();
        ASSERT_GE(games[game], 0);
        if (games[game] == 0) {
            // Only the test's ends of the pipes stay open in the test.
            for (int other = 0; other <= game; ++other) ::close(go[other][1]);
            ::close(said[0]);
            player.name = game == 0 ? "Aldo" : "Bryn";
            levelgrid[2][2].wall = game == 1;
            jseq = {0, 10 + game};
            for (char round; ::read(go[game][0], &round, 1) == 1;) {
                char answer[3] = {static_cast<char>('0' + game), 'n', '-'};
                try {
                    WriteSaveSet(light, game, [&](const std::string&) { answer[2] = 'w'; });
                    answer[1] = 'y';
                } catch (const EGameDataError&) {
                }
                (void)!::write(said[1], answer, 3);
            }
            std::_Exit(0);
        }
        ::close(go[game][0]);
    }
    int waits = 0;
    for (int round = 0; round < cRounds; ++round) {
        SCOPED_TRACE(round);
        for (int game = 0; game < 2; ++game) ASSERT_EQ(::write(go[game][1], "g", 1), 1);
        bool saved[2] = {false, false};
        for (int answers = 0; answers < 2; ++answers) {
            char answer[3];
            ASSERT_EQ(::read(said[0], answer, 3), 3);
            saved[answer[0] - '0'] = answer[1] == 'y';
            waits += answer[2] == 'w';
        }
        // Each save waits for the other: both are done.
        ASSERT_TRUE(saved[0] && saved[1]);
        // The set is one game's, whole, and that game said it saved. What is checked is cleared before the load, so
        // that it shows what the load gave: a reset of every table would copy all the memory the games share.
        player.name.clear();
        levelgrid[2][2].wall = false;
        jseq.clear();
        const int32_t game = ReadSaveSet().activecard;
        ASSERT_TRUE(game == 0 || game == 1);
        EXPECT_TRUE(saved[game]);
        EXPECT_EQ(player.name, game == 0 ? "Aldo" : "Bryn");
        EXPECT_EQ(levelgrid[2][2].wall, game == 1);
        EXPECT_EQ(jseq, (TDynArray<int32_t>{0, 10 + game}));
        EXPECT_EQ(SavesEntries().size(), 4 + 2 * SaveSetFiles().size())
            << "the folder, its marker, the set folder and the one before, and their files";
    }
    // The two saves of a round overlap: without the lock no save would have waited.
    EXPECT_GT(waits, 0);
    ::close(said[1]);
    for (int game = 0; game < 2; ++game) ::close(go[game][1]);
    for (const pid_t game : games) {
        int status = 0;
        EXPECT_EQ(::waitpid(game, &status, 0), game);
    }
    ::close(said[0]);
}

// While another game is in the middle of its save, a load waits for it and reads the set it finished, and a save
// waits for it and writes after it: the set that stays is this one's.
TEST_F(SaveSet, ASaveAndALoadWaitForAnotherGameSavingAndTheLoadGetsItsWholeSet)
{
    WriteSaveSet(light, 1);
    for (const bool load : {true, false}) {
        SCOPED_TRACE(load ? "load" : "save");
        int held[2];
        ASSERT_EQ(::pipe(held), 0);
        const pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ::close(held[0]);
            // The save is in its middle at its first touch of the journal, which it reads back later.
            bool told = false;
            SetStreamFactoryHook([&](const std::string& name, uint16_t) -> std::unique_ptr<TStream> {
                if (name.ends_with("jseq.txt") && !told) {
                    told = true;
                    (void)!::write(held[1], "x", 1);
                    ::usleep(300000);
                }
                return nullptr;
            });
            WriteSaveSet(light, 2);
            std::_Exit(0);
        }
        ::close(held[1]);
        char mark;
        ASSERT_EQ(::read(held[0], &mark, 1), 1);
        ::close(held[0]);
        bool waited = false;
        const TMapProgress waiting = [&](const std::string&) { waited = true; };
        if (load) EXPECT_EQ(ReadSaveSet(waiting).activecard, 2);
        else WriteSaveSet(light, 3, waiting);
        EXPECT_TRUE(waited);
        int status = 0;
        ASSERT_EQ(::waitpid(other, &status, 0), other);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadSaveSet().activecard, load ? 2 : 3);
    }
}

// The lock is on the saves folder itself. While another game holds it, the window is told so and takes no input;
// a lock the file system does not keep (a network share without its lock service) lets the game save and load
// as on a folder it alone uses, and the log says so.
TEST_F(SaveSet, ASaveOrLoadWaitingForTheLockSaysSoAndAFolderWithoutLocksStillSaves)
{
    WriteSaveSet(light, 1);
    struct TWaited {};
    // Another game holds the lock: each call waits, says why and holds the game's input.
    const int held = ::open((folder.path / "saves").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    std::vector<std::pair<std::string, bool>> told;
    const TMapProgress waiting = [&](const std::string& what) {
        told.emplace_back(what, levelbusy);
        throw TWaited{};
    };
    EXPECT_THROW(WriteSaveSet(light, 2, waiting), TWaited);
    EXPECT_THROW(ReadSaveSet(waiting), TWaited);
    ::close(held);
    const std::pair<std::string, bool> said{"Another game is saving into this folder: waiting for it to finish", true};
    EXPECT_EQ(told, (std::vector{said, said}));
    EXPECT_FALSE(levelbusy || levelsaving);

    // Once it is free, nothing waits.
    WriteSaveSet(light, 3, waiting);
    EXPECT_EQ(ReadSaveSet(waiting).activecard, 3);

    // A lock the system cannot give is not another game saving, nor a reason to refuse the save.
    const TScopedValue<std::function<int(int, int)>> refusing(SavesFolderLock, [](int, int) {
        errno = ENOLCK;
        return -1;
    });
    TGLLogCapture log;
    WriteSaveSet(light, 4);
    EXPECT_EQ(ReadSaveSet().activecard, 4);
    const std::string saves = std::filesystem::canonical(folder.path / "saves").string();
    for (const char* how : {"stored", "read"})
        EXPECT_TRUE(log.Contains("The saves folder cannot be locked: " + ReasonOf(ENOLCK) + ": the saved game is " +
                                 how + " without a lock.\r\nFolder: " + saves + "/"))
            << how;
}

// Two installs reach one saves folder, one through a bind mount of it: both lock the same folder, so that a save
// through one path waits for a save through the other, and each loads what the other saved. The folder is never
// exchanged: the mount keeps showing it after the plain install's saves.
TEST_F(SaveSet, TwoPathsToOneSavesFolderLockTheSameFolderAndSeeEachOthersSets)
{
    const std::filesystem::path saves = folder.path / "saves", other = folder.path / "other install";
    std::filesystem::create_directories(other / "saves");
    WriteSaveSet(light, 1);
    // The other install, in a child that has the saves folder mounted on its own saves folder.
    const auto otherInstall = [&](const std::function<std::string()>& body) {
        return InChild(
            [&] {
                return ::unshare(CLONE_NEWNS) == 0 &&
                       ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                       ::mount(saves.c_str(), (other / "saves").c_str(), nullptr, MS_BIND, nullptr) == 0;
            },
            [&] {
                gamedir = other.string();
                return body();
            });
    };
    const auto loads = [](int32_t card) {
        return [card] { return Failed(ReadSaveSet().activecard == card, "loads set " + std::to_string(card)); };
    };
    const std::optional<std::string> first = otherInstall(loads(1));
    if (!first) SKIP_ON_THIS_MACHINE() << "nothing can be mounted here";
    EXPECT_EQ(*first, "");

    // This install holds the lock: the other one's save waits for it (and gives up here).
    const int held = ::open(saves.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    EXPECT_EQ(otherInstall([&] {
                  std::string told;
                  try {
                      WriteSaveSet(light, 2, [&](const std::string& what) {
                          told = what;
                          throw EGameDataError("gave up");
                      });
                  } catch (const EGameDataError&) {
                  }
                  return Failed(!told.empty(), "the save waits for the lock taken through the other path");
              }),
              "");
    ::close(held);

    // Once it is free, each saves a set the other loads.
    EXPECT_EQ(otherInstall([&] {
                  WriteSaveSet(light, 2);
                  return std::string();
              }),
              "");
    EXPECT_EQ(ReadSaveSet().activecard, 2);
    WriteSaveSet(light, 3);
    EXPECT_EQ(otherInstall(loads(3)), "");
}

TEST_F(SaveSet, AMountedSavesFolderTakesItsSetsInside)
{
    // A tmpfs on the saves folder, where a mount is possible: every save works and loads back.
    const std::optional<std::string> mounted = InMountedChild(folder.path / "saves", "size=4m", [&] {
        std::string failed;
        for (const int32_t card : {1, 2, 3}) {
            WriteSaveSet(light, card);
            failed += Failed(ReadSaveSet().activecard == card, "a save on the mount reads back");
        }
        failed += Failed(std::distance(std::filesystem::directory_iterator(folder.path), {}) == 2,
                         "nothing is written beside the mount");
        failed += Failed(CurrentSet().size() == SaveSetFiles().size(), "the current set has its files");
        return failed;
    });
    if (!mounted) SKIP_ON_THIS_MACHINE() << "nothing can be mounted here";
    EXPECT_EQ(*mounted, "");
}
// A saved game the marker does not name is found all the same: with the marker missing, damaged or naming a set
// that is not there, beside one, two or three whole sets or a set flat in the saves folder, a start keeps every
// set and a load takes the newest save (its save number the highest), whatever order the files were copied in. A
// save that fails loses none of them; one that works goes beside them, and once the marker names it the others go
// but the newest; the next start keeps it.
std::optional<std::string> SaveSet::CheckSetsTheMarkerDoesNotName(
    const std::function<std::optional<std::string>(const std::function<std::string()>&)>& run)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    // Games 1, 2 and 3, each a whole set kept aside.
    for (const int32_t game : {1, 2, 3}) {
        WriteSaveSet(light, game);
        fs::create_directories(kept);
        fs::copy(folder.path / SavedSetPath(), kept / std::to_string(game));
    }
    const auto files = [](const fs::path& set) {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(set))
            if (entry.path().filename() != "current.txt")
                found[entry.path().filename().string()] =
                    (std::ostringstream() << std::ifstream(entry.path(), std::ios::binary).rdbuf()).str();
        return found;
    };

    struct TCase {
        const char* what;
        // Where each set lies ("" the saves folder itself) and its game (games 1, 2 and 3 were saved in that
        // order), in the order they were copied there.
        std::vector<std::pair<std::string, int32_t>> sets;
        const char* marker; // none when null
    };
    const TCase cases[] = {
        {"no marker", {{"set1", 2}}, nullptr},
        {"a damaged marker", {{"set1", 1}}, "set\x01"},
        {"a marker naming a set that is not there", {{"set2", 1}, {"set1", 2}}, "set3"},
        {"three sets and a damaged marker", {{"set2", 1}, {"set3", 3}, {"set1", 2}}, "?"},
        {"three sets and no marker", {{"set3", 2}, {"set1", 1}, {"set2", 3}}, nullptr},
        {"an earlier version's set in the saves folder", {{"", 3}}, nullptr},
    };
    const auto check = [&](const TCase& c) {
        for (const auto& entry : fs::directory_iterator(saves)) fs::remove_all(entry.path());
        const auto now = fs::file_time_type::clock::now();
        for (std::size_t k = 0; k < c.sets.size(); ++k) {
            const fs::path place = saves / c.sets[k].first;
            fs::create_directories(place);
            for (const auto& entry : fs::directory_iterator(kept / std::to_string(c.sets[k].second))) {
                fs::copy(entry.path(), place / entry.path().filename());
                fs::last_write_time(place / entry.path().filename(), now - std::chrono::hours(c.sets.size() - k));
            }
        }
        if (c.marker) WriteLines("saves/current.txt", {c.marker});
        const auto everySetStays = [&] {
            return std::all_of(c.sets.begin(), c.sets.end(), [&](const auto& set) {
                return files(saves / set.first) == files(kept / std::to_string(set.second));
            });
        };
        const auto& newest = *std::max_element(c.sets.begin(), c.sets.end(),
                                               [](const auto& a, const auto& b) { return a.second < b.second; });
        const int32_t last = newest.second;
        ClearUnfinishedSave();
        std::string failed = Failed(everySetStays(), "a start keeps every set");
        failed += Failed(ReadSaveSet().activecard == last, "the load takes the newest save");
        {
            const TStreamHook refusing(RefusingJournal);
            failed += Failed(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 7); }) != cNoException, "a save fails");
        }
        failed += Failed(ReadSaveSet().activecard == last, "the newest save outlives a failed save");
        WriteSaveSet(light, 7);
        failed += Failed(ReadSaveSet().activecard == 7, "a save works and loads");
        ClearUnfinishedSave();
        failed += Failed(ReadSaveSet().activecard == 7, "the next start keeps it");
        // The marker, the new set and the one it replaced stay: that one's folder, or its files flat.
        const std::string& replaced = newest.first;
        const std::map<std::string, std::string> replacedFiles = files(kept / std::to_string(last));
        const auto entries = std::distance(fs::directory_iterator(saves), {});
        failed += Failed(entries == (replaced.empty() ? 2 + std::ssize(replacedFiles) : 3) &&
                             std::all_of(replacedFiles.begin(), replacedFiles.end(),
                                         [&](const auto& file) {
                                             return folder.Read((fs::path("saves") / replaced / file.first).string()) ==
                                                    file.second;
                                         }) &&
                             CurrentSet().size() == SaveSetFiles().size(),
                         "the marker, the new set and the one it replaced alone stay");
        return failed;
    };
    const auto checkEach = [&] {
        std::string failed;
        for (const TCase& c : cases)
            if (const std::string what = check(c); !what.empty()) failed += std::string(c.what) + ": " + what;
        return failed;
    };
    return run(checkEach);
}

// In a plain saves folder and, where a mount is possible, in a mounted one: a test each, for each takes seconds.
TEST_F(SaveSet, ASetTheMarkerDoesNotNameIsLoadedAndKeptUntilANewerSaveReplacesIt)
{
    EXPECT_EQ(CheckSetsTheMarkerDoesNotName([](const std::function<std::string()>& checks) { return checks(); }), "");
}

TEST_F(SaveSet, ASetTheMarkerDoesNotNameIsLoadedAndKeptUntilANewerSaveReplacesItInAMountedSavesFolder)
{
    const std::optional<std::string> mounted =
        CheckSetsTheMarkerDoesNotName([&](const std::function<std::string()>& checks) {
            return InMountedChild(folder.path / "saves", "size=4m", checks);
        });
    if (!mounted)
        SKIP_ON_THIS_MACHINE() << "NOT RUN: this process may not make a mount namespace and mount a file system here, "
                                  "so the cases in a mounted saves folder cannot run (the plain folder's run in their "
                                  "own test)";
    EXPECT_EQ(*mounted, "");
}

// The set the marker names, with one of its files damaged in one of the ways a disk or a hand damages a file,
// beside an older whole set: a start removes nothing and logs why, a load takes the older set and says in words
// which set it passed over, when each was saved and why, and the next save keeps the older set until it has read
// itself back, then removes the damaged one and keeps the older beside the new. Every
// file of a set is damaged in turn, as the game lists them, one file to a test.
// The ways a file is damaged are taken in two halves, each a test.
class MarkedSetDamage : public SaveSet, public testing::WithParamInterface<std::tuple<std::size_t, std::size_t>> {};
INSTANTIATE_TEST_SUITE_P(EveryFileOfASet, MarkedSetDamage,
                         testing::Combine(testing::Range<std::size_t>(0, SaveSetFiles().size()),
                                          testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<std::size_t, std::size_t>>& info) {
                             std::string name = SaveSetFiles()[std::get<0>(info.param)];
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name + "_half" + std::to_string(std::get<1>(info.param) + 1);
                         });

TEST_P(MarkedSetDamage, AMarkedSetThatDoesNotLoadLeavesTheOlderSetThatDoesToTheStartAndTheLoad)
{
    namespace fs = std::filesystem;
    const auto [file, half] = GetParam();
    const std::string name = SaveSetFiles()[file];
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    // Saved an hour ago: the sets copied back below have newer files than the time their records hold.
    const auto saved = std::chrono::system_clock::now() - std::chrono::hours(1);
    const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(SaveClock, [&] { return saved; });
    for (const int32_t game : {1, 2}) {
        WriteSaveSet(light, game);
        fs::create_directories(kept);
        fs::copy(folder.path / SavedSetPath(), kept / std::to_string(game));
    }
    const std::string good = folder.Read("kept/2/" + name);
    ASSERT_FALSE(good.empty()) << name;
    // The start of each line.
    std::vector<std::size_t> starts{0};
    for (std::size_t at = 0; (at = good.find("\r\n", at)) != std::string::npos && at + 2 < good.size(); at += 2)
        starts.push_back(at + 2);
    ASSERT_GE(starts.size(), 2u) << name;
    const std::size_t middle = starts[starts.size() / 2];
    std::string changed = good;
    const std::size_t digit = changed.find_first_of("0123456789");
    char& byte = changed[digit == std::string::npos ? 0 : digit];
    byte = digit == std::string::npos ? static_cast<char>(byte ^ 1) : static_cast<char>('0' + (byte - '0' + 1) % 10);
    const std::string line1 = good.substr(starts[1], starts.size() > 2 ? starts[2] - starts[1] : std::string::npos);

    // Each way: the damaged bytes, or none where the file goes (removed, a folder in its place, unreadable).
    enum class TGone { No, Removed, Folder, Unreadable };
    struct TDamage {
        const char* how;
        std::string bytes;
        TGone gone = TGone::No;
    };
    const TDamage damages[] = {
        {"emptied", ""},
        {"cut inside a line", good.substr(0, middle + 1)},
        {"cut at a line end", good.substr(0, middle)},
        {"last line removed", good.substr(0, starts.back())},
        {"a line doubled", good.substr(0, starts[1]) + line1 + good.substr(starts[1])},
        {"one byte changed in a number", changed},
        {"removed", "", TGone::Removed},
        {"replaced by a folder", "", TGone::Folder},
        {"unreadable", good, TGone::Unreadable},
    };
    // Every entry of the saves folder with its bytes, folders marked so.
    const auto tree = [&](const fs::path& top) {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(top))
            entries[entry.path().string()] =
                entry.is_directory() ? "<folder>" : (std::ostringstream() << std::ifstream(entry.path()).rdbuf()).str();
        return entries;
    };
    const auto check = [&] {
        std::string failed;
        TGLLogCapture log;
        const std::map<std::string, std::string> before = tree(saves);
        ClearUnfinishedSave();
        failed += Failed(tree(saves) == before, "a start removes nothing");
        failed += Failed(log.Contains("cannot be loaded"), "the start logs why the marked set is passed over");
        TSavedGame game;
        const std::string message = MessageOf<EGameDataError>([&] { game = ReadSaveSet(); });
        failed += Failed(message == cNoException && game.activecard == 1, "the load takes the older set: " + message);
        failed += Failed(game.passedOver.starts_with("The game saved on ") &&
                             game.passedOver.find(" cannot be loaded: " + name) != std::string::npos &&
                             game.passedOver.find("is loaded instead.\r\nPassed over: " + (saves / "set2/").string() +
                                                  "\r\nLoaded: " + (saves / "set1/").string()) != std::string::npos,
                         "the load says in words which set it passed over and why, then where: " + game.passedOver);
        // Until the marker names the new set, which it does once the set has read itself back, the older one
        // stays as it was.
        const std::map<std::string, std::string> older = tree(saves / "set1");
        bool switched = false, olderKept = !older.empty();
        {
            const TStepHook steps([&](const std::string& step) {
                switched = switched || step.starts_with("switched ");
                if (!switched) olderKept = olderKept && tree(saves / "set1") == older;
            });
            WriteSaveSet(light, 3);
        }
        failed += Failed(switched && olderKept, "the save keeps the older set until it reads back");
        failed += Failed(SavedSetPath() == "saves/set3/" && std::distance(fs::directory_iterator(saves), {}) == 3 &&
                             !fs::exists(saves / "set2") && tree(saves / "set1") == older,
                         "the new set replaced the damaged one and kept the older beside it");
        return failed;
    };

    const std::size_t first = half == 0 ? 0 : std::size(damages) / 2;
    std::string notRun;
    for (const TDamage& damage : std::span(damages).subspan(first, half == 0 ? std::size(damages) / 2 : std::string::npos)) {
        SCOPED_TRACE(name + " " + damage.how);
        for (const auto& entry : fs::directory_iterator(saves)) fs::remove_all(entry.path());
        fs::copy(kept / "1", saves / "set1");
        fs::copy(kept / "2", saves / "set2");
        WriteLines("saves/current.txt", {"set2"});
        const fs::path file = saves / "set2" / name;
        if (damage.gone == TGone::No) folder.Write("saves/set2/" + name, damage.bytes);
        else fs::remove(file);
        if (damage.gone == TGone::Folder) fs::create_directory(file);
        // A record without its own last line is a record of the version before, with the save's number here: the
        // set loads. A set without a record is one of an earlier version, or one a save did not finish: it ranks
        // after the set that has a number, and the load says so, as its files are newer, without calling it one
        // that cannot be loaded.
        const std::set<std::string_view> earlierForms = {"last line removed", "removed", "replaced by a folder"};
        if (name == "record.txt" && earlierForms.contains(damage.how)) {
            const bool numbered = damage.how == std::string_view("last line removed");
            TSavedGame game;
            EXPECT_EQ(MessageOf<EGameDataError>([&] { game = ReadSaveSet(); }), cNoException);
            EXPECT_EQ(game.activecard, numbered ? 2 : 1);
            EXPECT_EQ(game.passedOver.find("is not loaded: it has no save number") != std::string::npos, !numbered)
                << game.passedOver;
            continue;
        }
        if (damage.gone != TGone::Unreadable) {
            EXPECT_EQ(check(), "");
            continue;
        }
        // A file the player may not read: as a player without rights over it.
        if (::geteuid() != 0) {
            notRun = "only root can become a player without rights over the file here";
            continue;
        }
        folder.Write("saves/set2/" + name, damage.bytes);
        fs::permissions(folder.path, fs::perms(0755));
        for (const auto& entry : fs::recursive_directory_iterator(saves))
            fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all : fs::perms(0666));
        fs::permissions(saves, fs::perms::all);
        fs::permissions(file, fs::perms::none);
        const std::optional<std::string> checked = InChildAsPlayer([&] {
            if (::access(file.c_str(), R_OK) == 0) return std::string(cRightsUnchecked);
            return check();
        });
        fs::permissions(folder.path, fs::perms::owner_all);
        ASSERT_TRUE(checked) << "the process cannot become another player here";
        if (*checked == cRightsUnchecked) notRun = "the file system grants what the rights deny";
        else EXPECT_EQ(*checked, "");
    }
    if (!notRun.empty())
        SKIP_ON_THIS_MACHINE() << "NOT RUN: the unreadable " << name << " (the other damages ran): " << notRun;
}

// The steps of a save are killed in this many shares, a test each: each kill forks the test and pays for the
// memory it copies, so that a few kills keep a test short.
constexpr std::size_t cKillShares = 9;

// A save killed at any step (a set folder made, a file named before its rename, a file stored, the marker
// switched, an old set removed) leaves a marked set that loads: the old one, whole and unchanged, until the marker
// is switched, the new one after; the next start removes no set, and the next save clears what the killed one
// left. In a plain saves folder and in a mounted one.
std::string SaveSet::KillAtTheStepsOfShare(std::size_t share)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    WriteSaveSet(light, 4);
    const std::map<std::string, std::string> old = CurrentSet();
    fs::remove_all(kept);
    fs::copy(saves, kept, fs::copy_options::recursive);
    const std::set<std::string> clean = SavesEntries();
    // The new game differs from the old in its player state and its journal, whichever set the parent last loaded.
    const TDynArray<int32_t> journal = jseq;
    const auto save = [&](const std::function<void()>& atStep) {
        SaveStepTaken = [&](const std::string&) { atStep(); };
        const auto link = LinkUnnamedFile;
        LinkUnnamedFile = [&, link](int handle, int in, const char* name) {
            const int error = link(handle, in, name);
            atStep();
            return error;
        };
        jseq = journal;
        jseq.push_back(5);
        WriteSaveSet(light, 9);
    };
    // The steps of the save, counted in a child that takes them all.
    const std::optional<std::string> counted = InChild([] { return true; }, [&] {
        std::size_t taken = 0;
        save([&] { ++taken; });
        return std::to_string(taken) + " steps";
    });
    std::size_t steps = 0;
    if (!counted || std::sscanf(counted->c_str(), "%zu steps", &steps) != 1) return "the steps cannot be counted";
    std::string failed = Failed(steps >= 10, "a save takes its steps: " + *counted);
    failed += Failed(share < steps, "share " + std::to_string(share) + " holds none of the " + *counted);

    for (std::size_t kill = share; kill < steps; kill += cKillShares) {
        const std::string at = "killed at step " + std::to_string(kill + 1) + " of " + std::to_string(steps) + ": ";
        // Where the count or the last round left a new set or what a killed save wrote, the old set alone comes
        // back.
        if (SavesEntries() != clean) {
            for (const auto& entry : fs::directory_iterator(saves)) fs::remove_all(entry.path());
            fs::copy(kept, saves, fs::copy_options::recursive);
        }
        const pid_t child = fork();
        if (child == 0) {
            std::size_t taken = 0;
            save([&] {
                if (taken++ == kill) ::kill(::getpid(), SIGKILL);
            });
            std::_Exit(0);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status)) {
            failed += at + "the save was not killed; ";
            continue;
        }
        const std::string marked = SavedSetPath();
        int32_t loaded = 0;
        const std::string message = MessageOf<EGameDataError>([&] { loaded = ReadSaveSet().activecard; });
        failed += Failed(message == cNoException, at + "the marked set loads (" + message + ")");
        failed += Failed(loaded == 4 || (loaded == 9 && jseq.size() == 4 && jseq.back() == 5),
                         at + "the old set loads or the new one");
        if (loaded == 4) failed += Failed(CurrentSet() == old, at + "the old set is as it was");
        const std::set<std::string> left = SavesEntries();
        ClearUnfinishedSave();
        failed += Failed(SavedSetPath() == marked, at + "the start keeps the marked set");
        const std::set<std::string> after = SavesEntries();
        failed += Failed(std::all_of(left.begin(), left.end(),
                                     [&](const std::string& entry) {
                                         return after.contains(entry) || entry.find("/.~") != std::string::npos;
                                     }),
                         at + "the start removes nothing but a temporary file");
        failed += Failed(ReadSaveSet().activecard == loaded, at + "the same set loads after the start");
    }
    // The next save clears what the last killed one left.
    SaveStepTaken = nullptr;
    WriteSaveSet(light, 10);
    failed += Failed(SavesEntries().size() == 4 + 2 * SaveSetFiles().size() && ReadSaveSet().activecard == 10,
                     "the next save clears what the killed one left, keeping the set before it");
    return failed;
}

// The kills, at every step between them, in a plain saves folder and in a mounted one.
class SaveSetKills : public SaveSet, public testing::WithParamInterface<std::size_t> {};
INSTANTIATE_TEST_SUITE_P(SharesOfTheSteps, SaveSetKills, testing::Range<std::size_t>(0, cKillShares));

TEST_P(SaveSetKills, AKillLeavesTheOldSetOrTheNewAndTheNextSaveClearsWhatItLeft)
{
    EXPECT_EQ(KillAtTheStepsOfShare(GetParam()), "");
}

TEST_P(SaveSetKills, AKillInAMountedSavesFolderLeavesTheOldSetOrTheNewAndTheNextSaveClearsWhatItLeft)
{
    const std::optional<std::string> mounted =
        InMountedChild(folder.path / "saves", "size=4m", [&] { return KillAtTheStepsOfShare(GetParam()); });
    if (!mounted)
        SKIP_ON_THIS_MACHINE() << "NOT RUN: this process may not make a mount namespace and mount a file system "
                                  "(unshare or mount refused), so the kill test in a mounted saves folder cannot run "
                                  "here";
    EXPECT_EQ(*mounted, "");
}

// What killed saves left: an earlier version's sibling set, and the temporary files of a process that is gone, in
// the saves folder and inside a set folder, marked or not. A start removes them and nothing else: a temporary
// file of a process that runs stays.
TEST_F(SaveSet, AStartClearsWhatKilledSavesLeftBesideTheSavesFolderInItAndInItsSetFolders)
{
    WriteSaveSet(light, 4);
    WriteSaveSet(light, 5);
    std::filesystem::create_directories(folder.path / "saves/set3");
    const std::set<std::string> entries = SavesEntries();
    std::filesystem::create_directories(folder.path / "saves.new");
    std::ofstream(folder.path / "saves.new" / "saved.map") << "22\r\n";
    // A process that is gone: a child that ended.
    const pid_t gone = fork();
    if (gone == 0) std::_Exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const auto temporary = [](pid_t owner, unsigned counter) {
        char name[32];
        std::snprintf(name, sizeof name, ".~%08x%08x.tmp", static_cast<unsigned>(owner), counter);
        return std::string(name);
    };
    for (const std::string place : {"saves/", "saves/set1/", "saves/set2/", "saves/set3/"})
        folder.Write(place + temporary(gone, 7), "half a file");
    const std::string running = "saves/set3/" + temporary(::getppid(), 8);
    folder.Write(running, "being written");
    ClearUnfinishedSave();
    std::set<std::string> expected = entries;
    expected.insert(running);
    EXPECT_EQ(SavesEntries(), expected);
    EXPECT_EQ(ReadSaveSet().activecard, 5);
}

// Each set holds files of its own, and a save keeps the set it replaces: the newest set damaged after it was saved
// (in place, as an editor that keeps links writes, or replaced) costs that save alone. The load takes the set before
// it and says first in words which file is at fault and how, and a record changed since the save is blamed itself.
TEST_F(SaveSet, ASetDamagedAfterItWasSavedCostsThatSaveAloneAndTheLoadSaysWhichFileAndHow)
{
    namespace fs = std::filesystem;
    struct TCase {
        const char* file;
        std::function<std::string(std::string)> damage; // the file's bytes as damaged
        bool inPlace;                                   // written over rather than replaced
        const char* blamed;                             // the file the load names
        const char* words;                              // what it says of it
    };
    // Five lines cut from the middle, as a player cuts them.
    const auto cutLines = [](std::string bytes) {
        const std::size_t from = bytes.find("\r\n", bytes.size() / 2) + 2;
        std::size_t to = from;
        for (int line = 0; line < 5; ++line) to = bytes.find("\r\n", to) + 2;
        return bytes.erase(from, to - from);
    };
    const TCase cases[] = {
        {"chsave2.sav", cutLines, false, "chsave2.sav", "the file is not as the save wrote it: it holds "},
        {"saved.map", [](std::string bytes) { return bytes + "0\r\n"; }, true, "saved.map",
         "the file is not as the save wrote it: it holds "},
        {"lightdata.txt", [](std::string bytes) { bytes[0] = bytes[0] == '1' ? '2' : '1'; return bytes; }, true,
         "lightdata.txt", "bytes are not those the save wrote"},
        // A checksum of the record changed: the record is at fault, not the file it names.
        {"record.txt", [](std::string bytes) {
             const std::size_t at = bytes.find("chsave2.sav ");
             char& digit = bytes[bytes.find("\r\n", at) - 1];
             digit = digit == '0' ? '1' : '0';
             return bytes;
         }, false, "record.txt", "the record of what was saved was changed after the save"},
        {"record.txt", [](std::string bytes) { return "saved.map 1 00000000\r\n" + bytes; }, false, "record.txt",
         "the record of what was saved was changed after the save"},
        {"record.txt", [](std::string) { return std::string("\x01\x02\xff no text\r\n"); }, false, "record.txt",
         "the record of what was saved is damaged (line 1 names no file of a saved game)"},
        // Cut at a line end before its own line: read as a record of the version before, it leaves a file out.
        {"record.txt", [](std::string bytes) { return bytes.substr(0, bytes.rfind("lightdata.txt")); }, false,
         "record.txt", "the record of what was saved leaves out lightdata.txt"},
    };
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    for (const int32_t game : {1, 2, 3}) WriteSaveSet(light, game);
    CopyWithTimes(saves, kept);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.words);
        fs::remove_all(saves);
        CopyWithTimes(kept, saves);
        const std::string newest = SavedSetPath();
        // Two sets at rest, the newest and the one before, and no file of one is a file of the other.
        std::set<std::string> sets;
        for (const auto& entry : fs::directory_iterator(folder.path / "saves"))
            if (entry.is_directory()) sets.insert(entry.path().filename().string());
        ASSERT_EQ(sets.size(), 2u);
        for (const auto& entry : fs::recursive_directory_iterator(folder.path / "saves"))
            if (entry.is_regular_file()) {
                EXPECT_EQ(fs::hard_link_count(entry.path()), 1u) << entry.path();
            }
        const fs::path file = folder.path / newest / c.file;
        const std::string damaged = c.damage(folder.Read(newest + c.file));
        if (!c.inPlace) fs::remove(file);
        std::ofstream(file, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc) << damaged;

        ResetGameTables();
        TSavedGame game;
        ASSERT_EQ(MessageOf<EGameDataError>([&] { game = ReadSaveSet(); }), cNoException);
        EXPECT_EQ(game.activecard, 2);
        const std::string told = game.passedOver;
        EXPECT_TRUE(told.starts_with("The game saved on ")) << told;
        EXPECT_NE(told.find(" cannot be loaded: " + std::string(c.blamed) + ": "), std::string::npos) << told;
        EXPECT_NE(told.find(c.words), std::string::npos) << told;
        EXPECT_NE(told.find(" is loaded instead.\r\nPassed over: " + (folder / newest)), std::string::npos) << told;

        // The next save replaces the damaged set and keeps the one it replaces.
        WriteSaveSet(light, 4);
        EXPECT_FALSE(fs::exists(folder.path / newest));
        EXPECT_EQ(std::distance(fs::directory_iterator(saves), {}), 3);
    }
}

// A marker that is no marker the game wrote (a folder in its place, a file of no one's mode, damaged text, one
// naming a set that is not there) leaves the choice to the sets' own times until the next save, which replaces it
// with a marker of the game's own mode naming the new set. A folder in its place is moved aside with what it
// holds.
TEST_F(SaveSet, AMarkerThatIsAFolderUnreadableOrDamagedIsReplacedByTheNextSaveWithTheGamesMode)
{
    namespace fs = std::filesystem;
    const fs::path marker = folder.path / "saves/current.txt";
    struct TCase {
        const char* what;
        std::function<void()> damage;
    };
    const TCase cases[] = {
        {"a folder", [&] {
             fs::remove(marker);
             fs::create_directories(marker);
             std::ofstream(marker / "notes.txt") << "the player's own";
         }},
        {"a file of mode 000", [&] { fs::permissions(marker, fs::perms::none); }},
        {"damaged text", [&] { WriteLines("saves/current.txt", {"set\x01"}); }},
        {"a set that is not there", [&] { WriteLines("saves/current.txt", {"set3"}); }},
    };
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    WriteSaveSet(light, 1);
    WriteSaveSet(light, 2);
    CopyWithTimes(saves, kept);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves);
        CopyWithTimes(kept, saves);
        c.damage();
        EXPECT_EQ(ReadSaveSet().activecard, 2) << "the set written last loads";
        const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 3); });
        ASSERT_EQ(message, cNoException);
        ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(marker)));
        const fs::perms own = fs::status(folder.path / SavedSetPath() / "record.txt").permissions();
        EXPECT_EQ(fs::status(marker).permissions(), own);
        EXPECT_NE(own & fs::perms::owner_read, fs::perms::none);
        EXPECT_EQ(ReadSaveSet().activecard, 3);
        const bool aside = c.what == std::string_view("a folder");
        EXPECT_EQ(fs::exists(saves / "current.txt.aside/notes.txt") && folder.Read("saves/current.txt.aside/notes.txt") ==
                                                                          "the player's own",
                  aside);
    }
}

// Sets A < B < C saved one day apart, then the marker changed by hand to name B, or the saves folder copied back
// without its files' times, C first and B after, the marker naming C: the load takes C, the newest, and says so
// where the marker names another (which it took, which the marker named, when each was saved); the next save keeps
// C byte for byte beside the new set, and B goes.
TEST_F(SaveSet, TheNewestSaveIsLoadedAndKeptWhateverTheMarkerOrTheFilesTimesSay)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    std::vector<std::string> places; // of A, B and C
    for (const int32_t game : {1, 2, 3}) {
        const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(
            SaveClock, [&] { return now - std::chrono::hours(24 * (3 - game)); });
        WriteSaveSet(light, game);
        places.push_back(SavedSetPath().substr(6, 4));
    }
    ASSERT_FALSE(fs::exists(saves / places[0])) << "two sets stay";
    CopyWithTimes(saves, kept);
    const auto files = [&](const fs::path& set) {
        std::map<std::string, std::string> found;
        for (const auto& entry : fs::directory_iterator(set))
            found[entry.path().filename().string()] = folder.Read(fs::relative(entry.path(), folder.path).string());
        return found;
    };
    const std::map<std::string, std::string> c = files(kept / places[2]);
    struct TCase {
        const char* what;
        std::function<void()> make;
        bool told;
    };
    const TCase cases[] = {
        {"the marker changed to name B", [&] { WriteLines("saves/current.txt", {places[1]}); }, true},
        {"copied back without times, C first, B after",
         [&] {
             fs::remove_all(saves);
             fs::create_directories(saves);
             for (const std::string& set : {places[2], places[1]}) {
                 fs::copy(kept / set, saves / set);
                 for (const auto& entry : fs::directory_iterator(saves / set))
                     fs::last_write_time(entry, fs::file_time_type::clock::now() +
                                                    std::chrono::hours(set == places[1] ? 2 : 1));
             }
             WriteLines("saves/current.txt", {places[2]});
         },
         false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.what);
        fs::remove_all(saves);
        CopyWithTimes(kept, saves);
        k.make();
        TSavedGame game;
        ASSERT_EQ(MessageOf<EGameDataError>([&] { game = ReadSaveSet(); }), cNoException);
        EXPECT_EQ(game.activecard, 3);
        EXPECT_EQ(game.passedOver,
                  k.told ? "The marker names the game saved " + SavedAt(std::chrono::file_clock::from_sys(now - std::chrono::hours(24))) +
                               ", which is older. The game saved " + SavedAt(std::chrono::file_clock::from_sys(now)) +
                               ", the newest, is loaded instead.\r\nNamed by the marker: " + (folder / "saves/") +
                               places[1] + "/\r\nLoaded: " + (folder / "saves/") + places[2] + "/"
                         : "");
        WriteSaveSet(light, 4);
        EXPECT_EQ(ReadSaveSet().activecard, 4);
        EXPECT_EQ(TreesDiffer(files(saves / places[2]), c), "") << "C stays byte for byte";
        EXPECT_FALSE(fs::exists(saves / places[1])) << "B goes";
    }
}

// A set folder the save cannot clear (one another user owns, or read-only: its removal refused) is passed over
// for one it can, save after save, and stays as it is; where no folder can be cleared the save says which and
// what to do, and the player's sets stay.
TEST_F(SaveSet, ASetFolderTheSaveCannotClearIsPassedOverAndEverySaveStillSaves)
{
    namespace fs = std::filesystem;
    for (const int32_t game : {1, 2}) WriteSaveSet(light, game);
    const std::string stuck = (fs::canonical(folder.path / "saves") / "set1").string();
    const std::map<std::string, std::string> stuckFiles = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(stuck))
            files[entry.path().filename().string()] = folder.Read("saves/set1/" + entry.path().filename().string());
        return files;
    }();
    TStuckFolders refused({stuck});
    for (const int32_t game : {3, 4, 5, 6, 7}) {
        SCOPED_TRACE(game);
        EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, game); }), cNoException);
        EXPECT_EQ(ReadSaveSet().activecard, game);
        EXPECT_EQ(stuckFiles.size(), SaveSetFiles().size());
        for (const auto& [name, bytes] : stuckFiles) EXPECT_EQ(BytesDiffer(folder.Read("saves/set1/" + name), bytes), "") << name;
    }

    // Every folder the new set could go into refuses, the current set's too or only the two others: the save says
    // so, naming them and what to do, and every set stays byte for byte. The current set's folder is never one.
    const std::string saves = fs::canonical(folder.path / "saves").string();
    const std::string current = saves + "/" + SavedSetPath().substr(6, 4);
    std::vector<std::string> others;
    for (const char* set : {"set1", "set2", "set3"})
        if (saves + "/" + set != current) others.push_back(saves + "/" + set);
    const auto tree = [&] {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(saves))
            files[entry.path().string()] = entry.is_directory() ? "<folder>" : folder.Read(fs::relative(entry.path(), folder.path));
        return files;
    };
    const std::map<std::string, std::string> before = tree();
    for (const bool currentStuck : {true, false}) {
        SCOPED_TRACE(currentStuck ? "every folder stuck" : "the current set's folder clearable, the others stuck");
        refused.paths = others;
        if (currentStuck) refused.paths.push_back(current);
        const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 8); });
        EXPECT_TRUE(message.starts_with("The game cannot be saved: no set folder can be cleared for it: " +
                                        others[0].substr(saves.size() + 1) + " (permission denied), " +
                                        others[1].substr(saves.size() + 1) + " (permission denied). Make those "
                                        "folders the player's own and writable again, or remove them, then save "
                                        "again.\r\nFolder: " + others[0] + "/\r\nFolder: " + others[1] + "/"))
            << message;
        EXPECT_EQ(message.find(current + "/"), std::string::npos) << message;
        EXPECT_EQ(TreesDiffer(tree(), before), "");
        EXPECT_EQ(ReadSaveSet().activecard, 7);
    }
}

// The same as a player without rights over a set folder that root left (a game run once with sudo): five saves in
// a row each save, and the folder stays as it was.
TEST_F(SaveSet, ASetFolderAnotherUserOwnsIsPassedOverByEverySaveOfThePlayer)
{
    if (::geteuid() != 0) SKIP_ON_THIS_MACHINE() << "only root can become a player without rights over the folder here";
    namespace fs = std::filesystem;
    for (const int32_t game : {1, 2}) WriteSaveSet(light, game);
    // The player's own folder, but set1, which root keeps.
    for (const auto& entry : fs::recursive_directory_iterator(folder.path)) {
        if (entry.path().string().starts_with((folder.path / "saves/set1").string())) continue;
        ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    ASSERT_EQ(::chown(folder.path.c_str(), 65534, 65534), 0);
    const std::set<std::string> rootsSet = [&] {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder.path / "saves/set1"))
            names.insert(entry.path().filename().string());
        return names;
    }();
    const std::optional<std::string> checked = InChildAsPlayer([&] {
        if (::access((folder.path / "saves/set1").c_str(), W_OK) == 0) return std::string(cRightsUnchecked);
        std::string failed;
        for (const int32_t game : {3, 4, 5, 6, 7}) {
            const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, game); });
            failed += Failed(message == cNoException, "save " + std::to_string(game) + " saves: " + message);
            failed += Failed(ReadSaveSet().activecard == game, "save " + std::to_string(game) + " loads");
        }
        return failed;
    });
    ASSERT_EQ(::chown(folder.path.c_str(), 0, 0), 0);
    ASSERT_TRUE(checked) << "the process cannot become another player here";
    if (*checked == cRightsUnchecked) SKIP_ON_THIS_MACHINE() << "the file system grants what the rights deny";
    EXPECT_EQ(*checked, "");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path / "saves/set1"))
        names.insert(entry.path().filename().string());
    EXPECT_EQ(names, rootsSet);
}

// A file the disk cannot read is named, with the system's reason, where a load checks it against its record,
// where its reader reads it (a set without a record) and where a save reads it back.
TEST_F(SaveSet, AFileTheDiskCannotReadIsNamedWithTheSystemsReason)
{
    struct TUnreadable : TMemoryStream {
        int64_t Read(void*, int64_t) override
        {
            errno = EIO;
            return 0;
        }
    };
    const auto unreadable = [](std::string file) {
        return [file](const std::string& name, uint16_t mode) -> std::unique_ptr<TStream> {
            if (mode == fmCreate || !name.ends_with(file)) return nullptr;
            auto stream = std::make_unique<TUnreadable>();
            stream->SetSize(10);
            return stream;
        };
    };
    struct TCase {
        const char* what;
        const char* file;
        bool recorded, save;
        const char* words;
    };
    const TCase cases[] = {
        {"a load checking the record", "chsave1.sav", true, false,
         "chsave1.sav: the file cannot be read: input/output error"},
        {"a load by the reader", "chsave1.sav", false, false,
         "chsave1.sav: the file cannot be read: input/output error"},
        {"a save reading itself back", "chsave1.sav", true, true,
         "The game cannot be saved: chsave1.sav: it does not read back as it was written: the file cannot be read: "
         "input/output error."},
        {"a save reading its marker back", "current.txt", true, true,
         "The game cannot be saved: current.txt: it cannot be read back: the file cannot be read: input/output error. "
         "The disk may be failing: copy the saves folder to another disk, then save again.\r\nFile: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path / "saves");
        WriteSaveSet(light, 1);
        if (!c.recorded) std::filesystem::remove(folder.path / SavedSetPath() / "record.txt");
        std::string message;
        {
            const TStreamHook hook(unreadable(c.file));
            message = MessageOf<EGameDataError>([&] {
                if (c.save) WriteSaveSet(light, 2);
                else ReadSaveSet();
            });
        }
        EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_EQ(ReadSaveSet().activecard, 1);
    }
}

// Every set a load passes over is named, with why and when it was saved: the time its save wrote in its record,
// or for a set of an earlier version without one, the earliest time of its files; not that of a later change of
// one of its files.
TEST_F(SaveSet, EverySetALoadPassesOverIsNamedWithTheTimeItWasSaved)
{
    namespace fs = std::filesystem;
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    // Games 2 and 3 saved two days and a day ago; game 2's set as an earlier version left it, without a record,
    // its files five days old.
    std::vector<std::pair<std::string, std::chrono::system_clock::time_point>> sets;
    for (const int32_t game : {1, 2, 3}) {
        const auto saved = now - std::chrono::hours(24 * (4 - game));
        const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(SaveClock, [&] { return saved; });
        WriteSaveSet(light, game);
        if (game > 1) sets.emplace_back(SavedSetPath(), saved);
    }
    const fs::path earlier = folder.path / sets[0].first;
    fs::remove(earlier / "record.txt");
    sets[0].second = now - std::chrono::hours(24 * 5);
    for (const auto& entry : fs::directory_iterator(earlier)) fs::last_write_time(entry, std::chrono::file_clock::from_sys(sets[0].second));
    // Each has a file damaged now.
    for (const auto& [set, saved] : sets) folder.Write(set + "jseq.txt", "0\r\nseven\r\n");
    const std::string message = MessageOf<EGameDataError>([] { ReadSaveSet(); });
    for (const auto& [set, saved] : sets) {
        EXPECT_NE(message.find("The game saved " + SavedAt(std::chrono::file_clock::from_sys(saved)) +
                               " cannot be loaded: jseq.txt"),
                  std::string::npos)
            << set << " in " << message;
        EXPECT_NE(message.find("\r\nPassed over: " + (folder / set)), std::string::npos) << set << " in " << message;
    }
}

// Every call by which a save puts its files on the disk (as a real save makes them, counted through the seam) made
// to fail or lie in turn: a refused save names the file the fault is in with a true reason and leaves the saves
// folder byte for byte as it was; a save that says it saved holds what the game meant; and the next save works.
// Each fault walks a third of the calls to a test (the first, fourth, ...; the second, fifth, ...; and so on).
class SaveCallFaults : public SaveSet, public testing::WithParamInterface<std::tuple<TSaveFault, std::size_t>> {};
INSTANTIATE_TEST_SUITE_P(EveryFault, SaveCallFaults,
                         testing::Combine(testing::Values(TSaveFault::Flip, TSaveFault::Short, TSaveFault::Zero,
                                                          TSaveFault::Lie, TSaveFault::Fail),
                                          testing::Values(0, 1, 2)),
                         [](const testing::TestParamInfo<std::tuple<TSaveFault, std::size_t>>& info) {
                             return std::string(SaveFaultName(std::get<0>(info.param))) + "_third" +
                                    std::to_string(std::get<1>(info.param) + 1);
                         });

TEST_P(SaveCallFaults, EveryCallOfASaveFailingOrLyingLeavesTheOlderSetAndSaysSavedOnlyOverWhatWasMeant)
{
    namespace fs = std::filesystem;
    const auto [fault, third] = GetParam();
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    // The record holds the time of its save: every save of the test saves at one time.
    const auto now = std::chrono::system_clock::now();
    const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(SaveClock, [now] { return now; });
    WriteSaveSet(light, 1);
    const std::string real = fs::canonical(saves).string();
    const auto tree = TreeUnder;
    const std::map<std::string, std::string> before = tree(saves);
    fs::copy(saves, kept, fs::copy_options::recursive);
    const auto restore = [&] {
        for (const auto& entry : fs::directory_iterator(saves)) fs::remove_all(entry.path());
        fs::copy(kept, saves, fs::copy_options::recursive);
    };
    // The game the save means: game 2, with a longer journal.
    jseq.push_back(5);
    std::vector<TSaveCallMade> calls;
    std::map<std::string, std::string> meant;
    {
        const TSaveFaults seam(real);
        WriteSaveSet(light, 2);
        calls = seam.Calls();
    }
    meant = CurrentSet();
    ASSERT_EQ(meant.size(), SaveSetFiles().size());
    // Each file of the set and the marker is written, flushed, renamed and its folder flushed.
    for (const TSaveCall kind : {TSaveCall::Write, TSaveCall::SyncFile, TSaveCall::Rename, TSaveCall::SyncFolder})
        EXPECT_GE(std::count_if(calls.begin(), calls.end(), [&](const TSaveCallMade& c) { return c.kind == kind; }),
                  std::ssize(SaveSetFiles()) + 1)
            << SaveCallName(kind);
    // The system's reason, its first letter small or not as it follows a colon of the store's or the disk's.
    const std::string reason = fault == TSaveFault::Zero   ? "a write of it took 0 bytes"
                               : fault == TSaveFault::Fail ? "nput/output error"
                                                           : "";

    std::vector<std::size_t> fitting;
    for (std::size_t at = 0; at < calls.size(); ++at)
        if (FaultFits(fault, calls[at].kind)) fitting.push_back(at);
    std::size_t faulted = 0;
    for (std::size_t k = third; k < fitting.size(); k += 3) {
        const std::size_t at = fitting[k];
        const TSaveCallMade& call = calls[at];
        SCOPED_TRACE("call " + std::to_string(at + 1) + " of " + std::to_string(calls.size()) + ", the " +
                     SaveCallName(call.kind) + " of " + call.file + " in " + call.where);
        restore();
        std::string message;
        {
            const TSaveFaults seam(real, at, fault);
            message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 2); });
            ASSERT_TRUE(seam.Faulted());
        }
        ++faulted;
        if (message == cNoException) {
            // Saved: only a short write, which the writer goes on from, may end so; the set is what was meant.
            EXPECT_EQ(fault, TSaveFault::Short);
            EXPECT_EQ(TreesDiffer(CurrentSet(), meant), "");
            EXPECT_EQ(TreesDiffer(tree(saves / "set1"), tree(kept / "set1")), "") << "the set before stays";
        } else {
            EXPECT_EQ(TreesDiffer(tree(saves), before), "") << message;
            EXPECT_TRUE(message.starts_with("The game cannot be saved: " + call.file + ": ")) << message;
            EXPECT_NE(message.find("\r\nFile: " + real + "/"), std::string::npos) << message;
            if (fault == TSaveFault::Flip || fault == TSaveFault::Lie) {
                EXPECT_TRUE(message.find("it does not read back as it was written: the file is not as the save wrote "
                                         "it") != std::string::npos ||
                            message.find("it does not name the new set as the save wrote it") != std::string::npos)
                    << message;
            } else if (fault != TSaveFault::Short) {
                EXPECT_NE(message.find(reason), std::string::npos) << message;
            }
        }
        // The next save works. (A load empties the global scripts, which the game's window starts again.)
        EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 3); }), cNoException);
        const auto scripts = gslist;
        EXPECT_EQ(ReadSaveSet().activecard, 3);
        gslist = scripts;
    }
    EXPECT_GE(3 * faulted + 2, SaveSetFiles().size() + 1) << "a call of every file and the marker is faulted";
}

// A disk with room for two sets and a half holds sets A < B, and another program takes some of it as the game's
// third save begins, or A's folder cannot be cleared: the save gives up A for room only where the new set then
// fits; otherwise it refuses, naming every cause it met and what to do, and every set stays byte for byte.
TEST_F(SaveSet, AFullDiskGivesUpASetOnlyWhereTheNewSetThenFitsAndARefusalKeepsEverySet)
{
    namespace fs = std::filesystem;
    WriteSaveSet(light, 1);
    const fs::path saves = fs::canonical(folder.path / "saves"), kept = folder.path / "kept";
    const std::uintmax_t set = BytesUnder(saves);
    fs::remove_all(saves);
    fs::create_directories(saves);
    TSaveQuota disk(saves.string(), set * 5 / 2);
    for (const int32_t game : {1, 2}) WriteSaveSet(light, game);
    const std::string a = (saves / "set1").string(), b = SavedSetPath().substr(6, 4);
    ASSERT_TRUE(fs::exists(a));
    fs::copy(saves, kept, fs::copy_options::recursive);
    const auto tree = TreeUnder;
    const std::string refused = "The game cannot be saved: no space left on the disk (the new set needs ";
    struct TCase {
        const char* what;
        std::uintmax_t taken; // by another program as the save begins
        bool stuck;           // A's folder cannot be cleared
        const char* said;     // in the save's refusal, or what it says besides "saved"
    };
    const TCase cases[] = {
        {"nothing taken", 0, false, "The disk was full: the game saved on "},
        {"a tenth of a set taken", set / 10, false, "The disk was full: the game saved on "},
        {"a set taken", set, false, " more than there is room for). Make room on the disk, then save again."},
        {"A's folder stuck", 0, true,
         " more than there is room for), and set1 (permission denied) cannot be cleared to make room. Make room on "
         "the disk, or make set1 the player's own and writable again, or remove it, then save again."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(saves);
        fs::copy(kept, saves, fs::copy_options::recursive);
        const std::map<std::string, std::string> before = tree(saves);
        const TScopedValue<std::function<int(int, int)>> filling(SavesFolderLock, [&](int handle, int operation) {
            disk.others = c.taken;
            return ::flock(handle, operation);
        });
        const TStuckFolders stuck(c.stuck ? std::vector<std::string>{a} : std::vector<std::string>{});
        std::string note;
        const std::string message = MessageOf<EGameDataError>([&] { note = WriteSaveSet(light, 3); });
        disk.others = 0;
        if (message == cNoException) {
            EXPECT_TRUE(note.starts_with(c.said)) << note;
            EXPECT_EQ(ReadSaveSet().activecard, 3);
            EXPECT_EQ(TreesDiffer(tree(saves / b), tree(kept / b)), "") << "the save before stays byte for byte";
            EXPECT_FALSE(fs::exists(a)) << "A was given up";
        } else {
            EXPECT_TRUE(message.starts_with(refused) && message.find(c.said) != std::string::npos) << message;
            EXPECT_EQ(TreesDiffer(tree(saves), before), "") << message;
            EXPECT_EQ(ReadSaveSet().activecard, 2);
        }
    }
}

TEST_F(SaveSet, AFullDiskIsSaidSoNamingTheFolderAndThePartialSetGoesAtOnce)
{
    WriteSaveSet(light, 1);
    const std::map<std::string, std::string> old = CurrentSet();
    const std::string full = "The game cannot be saved: no space left on the disk",
                      advice = ". Make room on the disk, then save again.\r\nFolder: ";

    // Where a mount is possible, a tmpfs with room for one and a half sets holds the saves folder: a second set
    // does not fit beside the first.
    std::size_t pages = 0;
    for (const auto& [name, bytes] : old) pages += (bytes.size() + 4095) / 4096;
    const std::string size = "size=" + std::to_string(pages * 4096 * 3 / 2);
    const std::filesystem::path small = folder.path / "small";
    const std::optional<std::string> mounted = InMountedChild(small, size.c_str(), [&] {
        gamedir = small.string();
        std::filesystem::copy(folder.path / "saves", small / "saves", std::filesystem::copy_options::recursive);
        // Every file but the script list changes, so that none is linked to its old copy.
        levelgrid[4][3].traptype = 12;
        player.strength = 15;
        jseq = {0, 4, 9, 12};
        const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet({0.25, 0, 0, 1, 1, 1}, 2); });
        // The room is known before the first write: nothing is written.
        return Failed(message.starts_with(full + " (the new set needs ") &&
                          message.ends_with(" more than there is room for)" + advice +
                                            std::filesystem::canonical(small).string() + "/saves/"),
                      "message: " + message) +
               Failed(std::distance(std::filesystem::directory_iterator(small / "saves"), {}) == 2,
                      "the partial set is gone") +
               Failed(ReadSaveSet().activecard == 1, "the old set loads");
    });
    if (mounted) {
        EXPECT_EQ(*mounted, "");
    }

    // Through a seam: a stream the disk refuses.
    const TStreamHook fullDisk([](const std::string& name, uint16_t mode) -> std::unique_ptr<TStream> {
        if (mode != fmCreate || !name.ends_with("chsave2.sav")) return nullptr;
        struct TFullDisk : TMemoryStream {
            int64_t Write(const void*, int64_t) override
            {
                errno = ENOSPC;
                return 0;
            }
        };
        return std::make_unique<TFullDisk>();
    });
    EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 2); }),
              full + advice + std::filesystem::canonical(folder.path / "saves").string() + "/");
    EXPECT_EQ(TreesDiffer(CurrentSet(), old), "");
    EXPECT_EQ(SavesEntries().size(), 3 + SaveSetFiles().size());
}

// Sets 1 < 2 < 3 in set1, set2 and set3, the marker naming set3, as a save of this version finds them.
void PutThreeSets(const std::filesystem::path& kept, const std::filesystem::path& saves)
{
    std::filesystem::remove_all(saves);
    std::filesystem::create_directories(saves);
    for (const char* set : {"set1", "set2", "set3"}) std::filesystem::copy(kept / set, saves / set);
    std::ofstream(saves / "current.txt", std::ios::binary) << "set3\r\n";
}

// A file in set1 and one in set2 that cannot be removed (marked immutable), set3 current: the save refuses, naming
// both, and every set stays byte for byte; with set1's file freed, the save goes there and set2, which cannot be
// removed whole, stays whole. A removal that stops halfway, at each removal of a save in turn: the save loads, the
// set before stays byte for byte, and no set folder holds part of a set.
TEST_F(SaveSet, AFileThatCannotBeRemovedOrARemovalStoppedHalfwayBreaksNoSet)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves", kept = folder.path / "kept";
    for (const int32_t game : {1, 2, 3}) {
        WriteSaveSet(light, game);
        fs::create_directories(kept);
        fs::copy(folder.path / SavedSetPath(), kept / ("set" + std::to_string(game)));
    }
    PutThreeSets(kept, saves);
    std::string notRun;
    {
        TImmutableFiles fixed;
        if (!fixed.Fix((saves / "set1/jseq.txt").string()) || !fixed.Fix((saves / "set2/jseq.txt").string())) {
            notRun = "this process may not mark a file immutable here";
        } else {
            const std::map<std::string, std::string> before = TreeUnder(saves);
            const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 4); });
            EXPECT_TRUE(message.starts_with("The game cannot be saved: no set folder can be cleared for it: set1 "
                                            "(operation not permitted), set2 (operation not permitted)."))
                << message;
            EXPECT_EQ(TreesDiffer(TreeUnder(saves), before), "");
            EXPECT_EQ(ReadSaveSet().activecard, 3);
            fixed.Free((saves / "set1/jseq.txt").string());
            const std::map<std::string, std::string> set2 = TreeUnder(saves / "set2"), set3 = TreeUnder(saves / "set3");
            EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, 4); }), cNoException);
            EXPECT_EQ(ReadSaveSet().activecard, 4);
            EXPECT_EQ(SavedSetPath(), "saves/set1/");
            EXPECT_EQ(TreesDiffer(TreeUnder(saves / "set2"), set2), "") << "the set that cannot go stays whole";
            EXPECT_EQ(TreesDiffer(TreeUnder(saves / "set3"), set3), "") << "the set before stays";
        }
    }

    // The removals stopped halfway, with every set folder clearable and with set2 not: then a save that cleared a
    // folder in place before it knew the new set could go there would leave part of a set.
    for (const bool set2Stuck : {false, true}) {
        SCOPED_TRACE(set2Stuck ? "set2 cannot be cleared" : "every set folder can be cleared");
        TStuckFolders stuck({});
        if (set2Stuck) stuck.paths = {(fs::canonical(saves) / "set2").string()};
        PutThreeSets(kept, saves);
        std::vector<std::string> removals;
        {
            const TRemovalFaults seam;
            WriteSaveSet(light, 4);
            removals = seam.Calls();
        }
        ASSERT_GE(removals.size(), 1u) << "the set replaced is removed";
        for (std::size_t at = 0; at < removals.size(); ++at) {
            SCOPED_TRACE("removal " + std::to_string(at + 1) + " of " + std::to_string(removals.size()) + ": " +
                         removals[at]);
            PutThreeSets(kept, saves);
            const std::map<std::string, std::string> before = TreeUnder(saves), set3 = TreeUnder(saves / "set3");
            std::string message;
            {
                const TRemovalFaults seam(at);
                message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 4); });
            }
            if (message != cNoException) {
                EXPECT_EQ(TreesDiffer(TreeUnder(saves), before), "") << message;
                continue;
            }
            EXPECT_EQ(ReadSaveSet().activecard, 4);
            EXPECT_EQ(TreesDiffer(TreeUnder(saves / "set3"), set3), "") << "the set before stays";
            TSetSurvey survey = SurveySets(fs::canonical(saves).string() + "/");
            for (TSetPlace& place : survey.places)
                if (place.holds) {
                    EXPECT_TRUE(Loads(place)) << place.path << " holds part of a set: " << place.fault;
                }
        }
    }
    if (!notRun.empty()) SKIP_ON_THIS_MACHINE() << "NOT RUN: the files that cannot be removed (the removals ran): " << notRun;
}

// A record numbered as high as a record can say loads, and each save after it saves and loads.
TEST_F(SaveSet, TheHighestNumberARecordHoldsIsFollowedByEverySaveAfterIt)
{
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    WriteSaveSet(light, 1);
    const std::string record = SavedSetPath() + "record.txt";
    folder.Write(record, RenumberedRecord(folder.Read(record), 1LL << 62));
    EXPECT_EQ(ReadSaveSet().activecard, 1);
    for (const int32_t game : {2, 3}) {
        SCOPED_TRACE(game);
        const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(
            SaveClock, [&] { return now + std::chrono::seconds(game); });
        EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, game); }), cNoException);
        EXPECT_EQ(ReadSaveSet().activecard, game);
    }
}

// A set whose record is whole but holds a line this version does not write is one of a later version: each load
// names it and loads the newest set of this version, and no save clears, reuses or removes it, three in a row.
// Where sets of the later version and the save before fill every set folder, the save says so and changes nothing.
TEST_F(SaveSet, ASetOfALaterVersionIsKeptThroughEverySaveAndNamedAtEveryLoad)
{
    namespace fs = std::filesystem;
    const fs::path saves = folder.path / "saves";
    for (const int32_t game : {1, 2}) WriteSaveSet(light, game);
    const std::string later = SavedSetPath();
    folder.Write(later + "record.txt", LaterVersionRecord(folder.Read(later + "record.txt"), "zone.dat 12 0000abcd"));
    const std::map<std::string, std::string> kept = TreeUnder(folder.path / later);
    for (const int32_t game : {3, 4, 5}) {
        SCOPED_TRACE(game);
        const TSavedGame loaded = ReadSaveSet();
        EXPECT_EQ(loaded.activecard, game == 3 ? 1 : game - 1);
        EXPECT_NE(loaded.passedOver.find(" was saved by a later version of the game, which this version cannot "
                                         "load: it is kept."),
                  std::string::npos)
            << loaded.passedOver;
        EXPECT_NE(loaded.passedOver.find("\r\nPassed over: " + (folder / later)), std::string::npos)
            << loaded.passedOver;
        EXPECT_EQ(MessageOf<EGameDataError>([&] { WriteSaveSet(light, game); }), cNoException);
        EXPECT_EQ(TreesDiffer(TreeUnder(folder.path / later), kept), "");
    }
    EXPECT_EQ(ReadSaveSet().activecard, 5);

    // The set before the current one becomes a set of the later version too.
    std::string second;
    for (const char* set : {"saves/set1/", "saves/set2/", "saves/set3/"})
        if (set != later && set != SavedSetPath()) second = set;
    folder.Write(second + "record.txt", LaterVersionRecord(folder.Read(second + "record.txt"), "zone.dat 9 0000abcd"));
    const std::map<std::string, std::string> before = TreeUnder(saves);
    const std::string message = MessageOf<EGameDataError>([&] { WriteSaveSet(light, 6); });
    EXPECT_TRUE(message.starts_with("The game cannot be saved: no set folder is free for it: ")) << message;
    EXPECT_NE(message.find(" hold saves of a later version of the game, which this version keeps beside the save "
                           "before."),
              std::string::npos)
        << message;
    EXPECT_EQ(TreesDiffer(TreeUnder(saves), before), "");
    EXPECT_EQ(ReadSaveSet().activecard, 5);
}

// What a load says of the sets it names, each by the time its save wrote it: two saves within one second, the
// marker changed to name the first, whose save number alone shows it older; and a set whose record was damaged a
// day after its save, named by its save's own time, not the damage's.
TEST_F(SaveSet, ALoadSaysOfEachSetItNamesTheSavesOwnTimeAndWhyItIsNotLoaded)
{
    namespace fs = std::filesystem;
    const fs::path kept = folder.path / "kept";
    const auto now = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
    const auto on = [](std::chrono::system_clock::time_point at) { return SavedAt(std::chrono::file_clock::from_sys(at)); };
    std::vector<std::string> sets;
    for (const int32_t game : {1, 2, 3}) {
        const TScopedValue<std::function<std::chrono::system_clock::time_point()>> clock(
            SaveClock, [&] { return game == 1 ? now - std::chrono::hours(48) : now; });
        WriteSaveSet(light, game);
        sets.push_back(SavedSetPath());
        if (game == 1) fs::copy(folder.path / sets[0], kept, fs::copy_options::recursive);
    }
    // Game 1's set, which the save of game 3 removed, comes back with its record damaged a day later.
    ASSERT_FALSE(fs::exists(folder.path / sets[0]));
    fs::copy(kept, folder.path / sets[0], fs::copy_options::recursive);
    std::string record = folder.Read(sets[0] + "record.txt");
    char& digit = record[record.size() - 10];
    digit = digit == '0' ? '1' : '0';
    folder.Write(sets[0] + "record.txt", record);
    for (const auto& entry : fs::directory_iterator(folder.path / sets[0]))
        fs::last_write_time(entry, std::chrono::file_clock::from_sys(now + std::chrono::hours(24)));
    folder.Write("saves/current.txt", sets[1].substr(6, 4) + "\r\n");

    const TSavedGame loaded = ReadSaveSet();
    EXPECT_EQ(loaded.activecard, 3);
    const std::string told = loaded.passedOver;
    for (const std::string& piece :
         {"The marker names the game saved " + on(now) + ", which its save number shows is older.",
          "The game saved " + on(now - std::chrono::hours(48)) +
              " cannot be loaded: record.txt: the record of what was saved was changed after the save"})
        EXPECT_NE(told.find(piece), std::string::npos) << piece << " in " << told;
    EXPECT_EQ(told.find("which is older"), std::string::npos) << told;
}

} // namespace
