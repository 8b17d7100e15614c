// The game's resident memory after level changes, with the heap keeping freed frame buffers (as the program sets
// it where the software renderer draws) and without. A new game on the demo adventure in the program folder, then
// four level changes, each followed by 30 frames of the game's own window; the counter "rss_mib" is the process's
// resident memory at the end, the time that of one level change and its frames.
//
// The heap setting lasts for the process, so each case runs in a process of its own: the benchmark starts this
// program again for the one case (BM_LevelChangeResidentMemoryHere) and takes its figures from it. The game's
// view draws on a native window, so this needs an X server: run under xvfb-run.
#include "Dialogs.h"
#include "Forms.h"
#include "GLCadencer.h"
#include "GLWin32Viewer.h"
#include "GameWindowEngine.h"
#include "RendererHeap.h"
#include "UGH_data.h"
#include "UGH_main.h"
#include "UGH_program.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

double ResidentMiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Frames as the program's message loop runs them, the request forms answered with their first button.
void Frames(int32_t ACount)
{
    for (int32_t frame = 0; frame < ACount; ++frame) {
        if (rfmode) Form1->ClickGButton(48);
        Form1->GLCadencer1->Progress();
        Application->ProcessMessages();
    }
}

// Set in the process started for one case: it prints its figures for the benchmark that started it.
constexpr const char* cChildVariable = "MIREFALL_BENCH_RSS_CASE";

void BM_LevelChangeResidentMemoryHere(benchmark::State& state)
{
    if (!GetX11Display()) {
        state.SkipWithError("needs an X server: the game's view draws on a native window (run under xvfb-run)");
        return;
    }
    StartGameWindowEngine();
    if (state.range(0) != 0 && KeepFrameBuffersInHeap() != THeapSetting::Kept) {
        state.SkipWithError("the heap keeps frame buffers only where the software renderer draws");
        return;
    }
    SetMessageBoxHook(nullptr);
    TGameWindows windows = StartGame();
    if (!windows.Started) {
        FreeGameWindows(windows);
        state.SkipWithError("the game did not start on the program folder's data");
        return;
    }
    Form1->GLCadencer1->SetMode(cmManual);
    mmmode = false;
    ingame = true;
    Form1->StartNewGame();
    Frames(30);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        Form1->ChangeLevelNormally();
        Frames(30);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["rss_mib"] = ResidentMiB();
    std::printf("resident-memory-case %.3f %.3f\n", ResidentMiB(), elapsed.count() / state.iterations());
    std::fflush(stdout);
    FreeGameWindows(windows);
}
// Registered in the process started for it alone: in the suite it would only refuse to time, and fail the run.
const bool vHereRegistered = std::getenv(cChildVariable) &&
                             (benchmark::RegisterBenchmark("BM_LevelChangeResidentMemoryHere",
                                                           BM_LevelChangeResidentMemoryHere)
                                  ->Arg(0)
                                  ->Arg(1)
                                  ->ArgName("kept")
                                  ->Iterations(4)
                                  ->Unit(benchmark::kMillisecond)
                                  ->UseRealTime(),
                              true);

// Starts this program for the one case and reports its resident memory and the time of one level change.
void BM_LevelChangeResidentMemory(benchmark::State& state)
{
    if (!GetX11Display()) {
        state.SkipWithError("needs an X server: the game's view draws on a native window (run under xvfb-run)");
        return;
    }
    const std::string command = std::string(cChildVariable) + "=1 /proc/" + std::to_string(getpid()) +
                                "/exe --benchmark_filter='^BM_LevelChangeResidentMemoryHere/kept:" +
                                std::to_string(state.range(0)) + "/' 2>/dev/null";
    double rss = 0, milliseconds = 0;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        char line[512];
        bool found = false;
        while (child && std::fgets(line, sizeof line, child))
            found |= std::sscanf(line, "resident-memory-case %lf %lf", &rss, &milliseconds) == 2;
        if ((child ? pclose(child) : -1) != 0 || !found) {
            state.SkipWithError("the case's own process gave no figures");
            return;
        }
        state.SetIterationTime(milliseconds / 1000);
    }
    state.counters["rss_mib"] = rss;
}
BENCHMARK(BM_LevelChangeResidentMemory)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("kept")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
