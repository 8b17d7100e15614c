// The game's frames as the program shows them, on its own window: the game started on the demo adventure in the
// program folder as the program starts it, a new game begun on the start map, each frame a tick of the frame clock
// and the paint of the game's view (rendered and put on the X server), the game's timers running between frames as
// the message loop runs them. Exploring the cellar where the new game begins, and in a battle there, at the
// farthest view distance the configuration allows: left to itself, the game would move the distance by the frame
// rate it measures once a second, and the frames timed would show different views. The battle is the one the
// rendered battle frame of a memory viewer shows (BM_BattleFrameRendered), its floating numbers put back before
// every frame as there, so the pair compares the same picture with and without the window.
//
// The view draws on a native window, so this needs an X server: run under xvfb-run. `taskset -c 0,1` in front
// gives the frame rate of a machine with two cores.
#include "BenchBaseline.h"
#include "BenchBattle.h"
#include "Dialogs.h"
#include "Forms.h"
#include "GLCadencer.h"
#include "GLWin32Viewer.h"
#include "GameWindowEngine.h"
#include "RandomGenerator.h"
#include "UGH_data.h"
#include "UGH_main.h"
#include "UGH_program.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

// User and system time of the whole process so far, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// One frame as the program's message loop runs it: the clock's tick, then the paint and timers it let through.
void Frame()
{
    Form1->GLCadencer1->Progress();
    Application->ProcessMessages();
}

// Frames until the request forms are answered (with their first button).
bool Settle()
{
    for (int32_t frame = 0; frame < 600; ++frame) {
        if (rfmode) Form1->ClickGButton(48);
        Frame();
        if (!rfmode && !rfqueue[1].active) return true;
    }
    return false;
}

void RunWindowFrames(benchmark::State& state, bool battle)
{
    if (!GetX11Display()) {
        state.SkipWithError("needs an X server: the game's view draws on a native window (run under xvfb-run)");
        return;
    }
    StartGameWindowEngine();
    // A start-up that fails says so on stderr instead of waiting on a box nobody answers.
    SetMessageBoxHook(nullptr);
    TGameWindows windows = StartGame();
    if (!windows.Started) {
        FreeGameWindows(windows);
        state.SkipWithError("the game did not start on the program folder's data");
        return;
    }
    // Ticked by hand, as fast as the frames go: ticking on its own, the clock would keep the message queue full.
    Form1->GLCadencer1->SetMode(cmManual);
    SetRandSeed(2022);
    mmmode = false;
    ingame = true;
    Form1->StartNewGame();
    bool ready = Settle();
    if (ready && battle) ready = OpenBattle(*Form1, Frame);
    if (!ready) {
        FreeGameWindows(windows);
        state.SkipWithError(battle ? "no battle opened on the start map" : "the new game did not settle");
        return;
    }
    const bool adjusting = desiredfpson;
    desiredfpson = false;
    viewdist = maxvd;
    Form1->FullMBW(viewdist);
    // The floating numbers are put back before every frame, so that none retires.
    const auto pops = dmgpops;
    const auto frame = [&pops] {
        dmgpops = pops;
        Frame();
    };
    // The renderer compiles a shader for each new combination of state in a view's first frames.
    for (int32_t k = 0; k < 60; ++k) frame();
    const double cpuBefore = ProcessorSeconds();
    for (auto _ : state) frame();
    state.counters["cpu_ms"] = (ProcessorSeconds() - cpuBefore) * 1000 / static_cast<double>(state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["viewdist"] = viewdist;
    desiredfpson = adjusting;
    btlmode = false;
    FreeGameWindows(windows);
}

void BM_GameWindowDungeonFrame(benchmark::State& state)
{
    RunWindowFrames(state, false);
}
BENCHMARK(BM_GameWindowDungeonFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GameWindowBattleFrame(benchmark::State& state)
{
    RunWindowFrames(state, true);
}
BENCHMARK(BM_GameWindowBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_BASELINE(BM_GameWindowBattleFrame, BM_BattleFrameRendered);

} // namespace
