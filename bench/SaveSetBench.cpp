// Save games: WriteSaveSet and ReadSaveSet of a game on a full 100 x 100 level (the map's 430,000 lines and the
// player state's 14,000), beside formatting and writing the same files' lines plainly and parsing the same fields of
// them plainly (each file read whole, each line converted by its kind). Every save is of a game that changed since
// the last one, a value in each of the six files. WriteSaveSet (the files made in memory and their record, a fresh
// set folder, every file flushed and its folder flushed, the set read back against the record and with the readers,
// the marker switched and flushed with the saves folder, the sets older than the one it replaced removed) is paired
// with the plain durable write of the same bytes, record included, and with the game's six writers alone (what a
// save was before its record and read-back, less its folder and marker); the writers are paired with the plain
// formatting of the same lines, written over the old files and written as durably as the writers write them. Every
// benchmark that waits on the disk is timed in wall time: the flushes are waits a player sits through, which the
// processor's time leaves out.
#include "UGH_data.h"

#include "BenchBaseline.h"
#include "GameBenchFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The six files of the game the writers write; the record of the set comes last in the set's list, after them.
const std::span<const char* const> cSaveFiles = SaveSetFiles().first(6);

playerlightvalues vLight{0.5, 0.01, 0.02, 1.0, 0.5, 0.0};

// The game played on since the last save: a value of each of the six files changes, to one of the same width, so
// that the files keep their size.
void PlayOn()
{
    const auto flip = [](auto& value, auto one, auto other) { value = value == one ? other : one; };
    flip(levelgrid[1][1].plz, 10, 11);
    flip(player.lvl, 4, 5);
    flip(playerx, 5, 6);
    flip(gslist[0].id, std::string("clock0"), std::string("clock2"));
    flip(jseq[1], 3, 4);
    flip(vLight.ca, 0.5, 0.6);
}

// The data folder: the level's running scripts in "\scripts\", the saves in "\saves\".
const std::filesystem::path& Folder()
{
    return BenchDataFolder([](const std::filesystem::path& made) {
        std::filesystem::create_directories(made / "scripts");
        for (int i = 0; i < 3; ++i)
            std::ofstream(made / "scripts" / ("clock" + std::to_string(i) + ".txt"), std::ios::binary) << "Wait 1\r\n";
    });
}

// A game on a dense 100 x 100 level with a played player, saved in "\saves\". Made anew on every call, since a
// benchmark run before (in any order) may have reset or replaced the game's tables, and saved, so that the set on
// disk is of this game and the next save after PlayOn changes every file.
const std::filesystem::path& SavedGame()
{
    const std::filesystem::path& folder = Folder();
    ResetGameTables();
    TLevelData level = DenseBenchLevel();
    level.freemeshes = level.mapfreemeshes;
    level.freemeshes[3].rx = -20.25;
    SwapLevelData(level);

    player.name = "Ysolde";
    player.lvl = 4;
    // On the first level below the start map.
    levelno = 1;
    for (int32_t i = 0; i <= 1000; i += 3) player.spellbook[i] = player.spellen[i] = true;
    for (int32_t i = 0; i <= 1000; ++i) strvars[i] = i % 10 == 0 ? "met the ferryman" : "";
    for (int32_t i = 0; i <= 1000; ++i) intvars[i] = i * 7 % 13;
    for (auto& column : explored) column.Fill(true);
    playerx = playery = 5;
    jseq = {0, 3, 8, 12};
    gslist.resize(3);
    for (int i = 0; i < 3; ++i) gslist[i].id = "clock" + std::to_string(i);
    vLight = {0.5, 0.01, 0.02, 1.0, 0.5, 0.0};
    WriteSaveSet(vLight, 0);
    return folder;
}

// A file of the saved set: in the set folder the saves folder's marker names.
std::string SavePath(const char* name)
{
    const std::filesystem::path saves = Folder() / "saves";
    std::string set;
    std::getline(std::ifstream(saves / "current.txt"), set);
    if (set.ends_with('\r')) set.pop_back();
    return (saves / set / name).string();
}

void BM_WriteSaveSet(benchmark::State& state)
{
    SavedGame();
    for (auto _ : state) {
        PlayOn();
        WriteSaveSet(vLight, 0);
    }
}
BENCHMARK(BM_WriteSaveSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// Files of the saved game, by name, each as a plain formatter of its lines.
std::map<std::string, TPlainLineFormat> SavedLines(std::span<const char* const> names)
{
    SavedGame();
    std::map<std::string, TPlainLineFormat> files;
    for (const char* name : names) files.emplace(name, TPlainLineFormat(SavePath(name)));
    return files;
}

void BM_PlainSaveSetWrite(benchmark::State& state)
{
    std::map<std::string, TPlainLineFormat> files = SavedLines(cSaveFiles);
    const std::filesystem::path plain = Folder() / "plain";
    std::filesystem::create_directories(plain);
    for (auto _ : state)
        for (auto& [name, lines] : files) std::ofstream(plain / name, std::ios::binary) << lines.Format();
}
BENCHMARK(BM_PlainSaveSetWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_SaveSetWriters, BM_PlainSaveSetWrite);

// The lines of the named files stored as the game's writers must store a file, plainly: each written to a new file
// beside its old copy, flushed to the disk, renamed over it, and the folder flushed.
void PlainDurableWrite(benchmark::State& state, std::span<const char* const> names, const char* into)
{
    std::map<std::string, TPlainLineFormat> files = SavedLines(names);
    const std::filesystem::path plain = Folder() / into;
    std::filesystem::create_directories(plain);
    const int folder = ::open(plain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state)
        for (auto& [name, lines] : files) {
            const std::string& text = lines.Format();
            const std::string target = (plain / name).string();
            const std::string temporary = target + ".new";
            const int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            benchmark::DoNotOptimize(::write(handle, text.data(), text.size()));
            ::fsync(handle);
            ::close(handle);
            ::rename(temporary.c_str(), target.c_str());
            ::fsync(folder);
        }
    ::close(folder);
}

void BM_PlainDurableSaveSetWrite(benchmark::State& state)
{
    PlainDurableWrite(state, cSaveFiles, "durable");
}
BENCHMARK(BM_PlainDurableSaveSetWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_SaveSetWriters, BM_PlainDurableSaveSetWrite);

// Every file of a set, its record too: the bytes a save stores.
void BM_PlainDurableWholeSetWrite(benchmark::State& state)
{
    PlainDurableWrite(state, SaveSetFiles(), "whole");
}
BENCHMARK(BM_PlainDurableWholeSetWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_WriteSaveSet, BM_PlainDurableWholeSetWrite);

// The same six files from the game's writers straight into one folder, the game played on between them as before
// each save: each still flushed as it replaces its old copy, but no fresh set folder, no marker and no removal of the
// last set.
void BM_SaveSetWriters(benchmark::State& state)
{
    const std::string plain = (SavedGame() / "writers").string() + "/";
    std::filesystem::create_directories(plain);
    for (auto _ : state) {
        PlayOn();
        SaveMap(plain + "saved.map", false);
        SaveChar(player, plain + "chsave1.sav");
        SavePlayer(CurrentPlayerState(0), mapmaxx, mapmaxy, plain + "chsave2.sav");
        SaveGS(plain + "gslist.txt");
        SaveJSeq(plain + "jseq.txt");
        WriteLightData(plain + "lightdata.txt", vLight);
    }
}
BENCHMARK(BM_SaveSetWriters)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_WriteSaveSet, BM_SaveSetWriters);

void BM_ReadSaveSet(benchmark::State& state)
{
    SavedGame();
    for (auto _ : state) benchmark::DoNotOptimize(ReadSaveSet().gsnames.size());
}
BENCHMARK(BM_ReadSaveSet)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainSaveSetParse(benchmark::State& state)
{
    SavedGame();
    std::vector<TPlainLineParse> files;
    for (const char* name : SaveSetFiles()) files.emplace_back(SavePath(name));
    size_t lines = 0;
    for (const TPlainLineParse& file : files) lines += file.Lines();
    for (auto _ : state)
        for (TPlainLineParse& file : files) benchmark::DoNotOptimize(file.Parse());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PlainSaveSetParse)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_ReadSaveSet, BM_PlainSaveSetParse);

} // namespace
