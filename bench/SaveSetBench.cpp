// Save games: WriteSaveSet and ReadSaveSet of a game on a full 100 x 100 level (the map's 430,000 lines and the
// player state's 14,000), beside writing the same six files' bytes plainly with std::ofstream and parsing the
// same fields of them plainly (each file read whole, each line converted by its kind). WriteSaveSet (a fresh
// set folder, every file flushed, the marker switched, the old set removed) is paired with the game's six writers alone, and
// those with the plain bytes, written over the old files and written as durably as the writers write them.
#include "UGH_data.h"

#include "BenchBaseline.h"
#include "GameBenchFiles.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* const cSaveFiles[] = {"saved.map", "chsave1.sav", "chsave2.sav", "gslist.txt", "jseq.txt",
                                  "lightdata.txt"};

const playerlightvalues cLight{0.5, 0.01, 0.02, 1.0, 0.5, 0.0};

// A game on a dense 100 x 100 level with a played player, saved once in "\saves\".
const std::filesystem::path& Folder()
{
    return BenchDataFolder([](const std::filesystem::path& made) {
        std::filesystem::create_directories(made / "scripts");
        TLevelData level = DenseBenchLevel();
        level.freemeshes = level.mapfreemeshes;
        level.freemeshes[3].rx = -20.25;
        SwapLevelData(level);

        player.name = "Ysolde";
        player.lvl = 4;
        // On the first level below the start map, whatever game a benchmark before left.
        levelno = 1;
        for (int32_t i = 0; i <= 1000; i += 3) player.spellbook[i] = player.spellen[i] = true;
        for (int32_t i = 0; i <= 1000; ++i) strvars[i] = i % 10 == 0 ? "met the ferryman" : "";
        for (int32_t i = 0; i <= 1000; ++i) intvars[i] = i * 7 % 13;
        for (auto& column : explored) column.Fill(true);
        playerx = playery = 5;
        jseq = {0, 3, 8, 12};
        gslist.resize(3);
        for (int i = 0; i < 3; ++i) {
            gslist[i].id = "clock" + std::to_string(i);
            std::ofstream(made / "scripts" / (gslist[i].id + ".txt"), std::ios::binary) << "Wait 1\r\n";
        }
        WriteSaveSet(cLight, 0);
    });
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

// The six files of the saved game, by name.
std::map<std::string, std::string> SavedBytes()
{
    std::map<std::string, std::string> bytes;
    for (const char* name : cSaveFiles) {
        std::ifstream in(SavePath(name), std::ios::binary);
        bytes[name].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return bytes;
}

void BM_WriteSaveSet(benchmark::State& state)
{
    Folder();
    for (auto _ : state) WriteSaveSet(cLight, 0);
}
BENCHMARK(BM_WriteSaveSet)->Unit(benchmark::kMillisecond);

void BM_PlainSaveSetWrite(benchmark::State& state)
{
    const std::map<std::string, std::string> bytes = SavedBytes();
    const std::filesystem::path plain = Folder() / "plain";
    std::filesystem::create_directories(plain);
    for (auto _ : state)
        for (const auto& [name, text] : bytes) std::ofstream(plain / name, std::ios::binary) << text;
}
BENCHMARK(BM_PlainSaveSetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_BASELINE(BM_SaveSetWriters, BM_PlainSaveSetWrite);

// The same bytes stored as the game's writers must store a file, plainly: each written to a new file beside its
// old copy, flushed to the disk, renamed over it, and the folder flushed.
void BM_PlainDurableSaveSetWrite(benchmark::State& state)
{
    const std::map<std::string, std::string> bytes = SavedBytes();
    const std::filesystem::path plain = Folder() / "durable";
    std::filesystem::create_directories(plain);
    const int folder = ::open(plain.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (auto _ : state)
        for (const auto& [name, text] : bytes) {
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
BENCHMARK(BM_PlainDurableSaveSetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK_BASELINE(BM_SaveSetWriters, BM_PlainDurableSaveSetWrite);

// The same six files from the game's writers straight into one folder: each still flushed as it replaces its old
// copy, but no fresh set folder, no marker and no removal of the last set.
void BM_SaveSetWriters(benchmark::State& state)
{
    const std::string plain = (Folder() / "writers").string() + "/";
    std::filesystem::create_directories(plain);
    for (auto _ : state) {
        SaveMap(plain + "saved.map", false);
        SaveChar(player, plain + "chsave1.sav");
        SavePlayer(CurrentPlayerState(0), mapmaxx, mapmaxy, plain + "chsave2.sav");
        SaveGS(plain + "gslist.txt");
        SaveJSeq(plain + "jseq.txt");
        WriteLightData(plain + "lightdata.txt", cLight);
    }
}
BENCHMARK(BM_SaveSetWriters)->Unit(benchmark::kMillisecond);
BENCHMARK_BASELINE(BM_WriteSaveSet, BM_SaveSetWriters);

void BM_ReadSaveSet(benchmark::State& state)
{
    Folder();
    for (auto _ : state) benchmark::DoNotOptimize(ReadSaveSet().gsnames.size());
}
BENCHMARK(BM_ReadSaveSet)->Unit(benchmark::kMillisecond);

void BM_PlainSaveSetParse(benchmark::State& state)
{
    std::vector<TPlainLineParse> files;
    for (const char* name : cSaveFiles) files.emplace_back(SavePath(name));
    size_t lines = 0;
    for (const TPlainLineParse& file : files) lines += file.Lines();
    for (auto _ : state)
        for (TPlainLineParse& file : files) benchmark::DoNotOptimize(file.Parse());
    state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_PlainSaveSetParse)->Unit(benchmark::kMillisecond);
BENCHMARK_BASELINE(BM_ReadSaveSet, BM_PlainSaveSetParse);

} // namespace
