// The game's resident memory after level changes, with the heap keeping freed frame buffers (as the program sets
// it where the software renderer draws) and without. A new game on the demo adventure in the program folder, then
// four level changes, each followed by 30 frames of the game's own window; the counter "rss_mib" is the process's
// resident memory at the end, the time that of one level change and its frames.
//
// The heap setting lasts for the process: run the cases one at a time, e.g.
//   mirefall_bench --benchmark_filter='BM_LevelChangeResidentMemory/kept:0'
// (in a run of both, the case with the setting comes second and starts from the first one's heap). The game's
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

#include <fstream>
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

void BM_LevelChangeResidentMemory(benchmark::State& state)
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
    for (auto _ : state) {
        Form1->ChangeLevelNormally();
        Frames(30);
    }
    state.counters["rss_mib"] = ResidentMiB();
    FreeGameWindows(windows);
}
BENCHMARK(BM_LevelChangeResidentMemory)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("kept")
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
