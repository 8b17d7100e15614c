// A dungeon frame at 1024 x 768 on the start map of the demo adventure the build writes into the program folder:
// the game's frame routine (CadencerRun with its blocks, visibility and lights included) and the render of the
// main window's scene through its camera, the player standing on the map's start. The render of that scene alone
// (no game logic) beside the same picture drawn by hand (TPlainFrame), which runs no game logic either: direct
// OpenGL calls drawing the same geometry, textures and lights in the same order. And the dungeon frame with a fire burning in view ahead of the player (the game's fire manager on a
// carrier as a free mesh's fire has, advanced with every frame), beside the same frame without it; "fire_share" is
// the share of the view's pixels the fire changed when it was lit.
#include "UGH_main.h"

#include "BenchBaseline.h"
#include "BenchViewer.h"
#include "DungeonWindow.h"
#include "PlainFrame.h"

#include "GLContext.h"
#include "GLWin32Context.h"
#include "Graphics.h"
#include "VAVodad.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int32_t cWidth = 1024, cHeight = 768;

// The game with a 1024 x 768 memory viewer; Ready is false without OpenGL or data.
struct TDungeonBench {
    TDungeonBench()
    {
        RegisterGLWin32Context();
        InitContextModule();
        Form = DungeonWindow();
        if (!Form) return;
        Viewer = NewBenchViewer(Form->mcam, cWidth, cHeight);
        Ready = Viewer != nullptr;
    }
    ~TDungeonBench()
    {
        Free(Viewer);
        Form.reset();
        gamedir.clear();
        ResetGameTables();
        DoneContextModule();
    }
    // The game's frame: its logic, then the render of its view.
    void Frame()
    {
        Form->CadencerRun(1.0 / 60);
        Viewer->Render();
    }

    std::unique_ptr<TForm1, TFreeDeleter> Form;
    TGLMemoryViewer* Viewer = nullptr;
    bool Ready = false;
};

// The frames run before timing: the software renderer compiles a shader for each new combination of state in a
// view's first frames.
constexpr int32_t cWarmUpFrames = 60;

// Times frame() with the frame rate beside the time, after the warm-up frames; skips without OpenGL or data.
template <class F> void RunFrames(benchmark::State& state, TDungeonBench& bench, F frame)
{
    if (!bench.Ready) {
        state.SkipWithError("no OpenGL context or no demo adventure in the program folder");
        return;
    }
    for (int32_t k = 0; k < cWarmUpFrames; ++k) frame();
    for (auto _ : state) frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DungeonFrame(benchmark::State& state)
{
    TDungeonBench bench;
    RunFrames(state, bench, [&bench] { bench.Frame(); });
}
BENCHMARK(BM_DungeonFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The render of the dungeon's scene after the warm-up, with none of the game's logic: the work the hand-drawn frame
// below does.
void BM_DungeonSceneRender(benchmark::State& state)
{
    TDungeonBench bench;
    if (bench.Ready)
        for (int32_t k = 0; k < cWarmUpFrames; ++k) bench.Frame();
    RunFrames(state, bench, [&bench] { bench.Viewer->Render(); });
}
BENCHMARK(BM_DungeonSceneRender)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game's frame after the warm-up, drawn by hand.
void BM_PlainDungeonFrame(benchmark::State& state)
{
    TDungeonBench bench;
    std::unique_ptr<TPlainFrame> plain;
    if (bench.Ready) {
        for (int32_t k = 0; k < cWarmUpFrames; ++k) bench.Frame();
        plain = std::make_unique<TPlainFrame>(*bench.Viewer);
        if (!plain->Missing().empty()) {
            state.SkipWithError(("the plain frame cannot draw " + plain->Missing()).c_str());
            return;
        }
    }
    RunFrames(state, bench, [&plain] { plain->Render(); });
    if (plain) state.counters["draws"] = plain->Draws();
}
BENCHMARK(BM_PlainDungeonFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_DungeonSceneRender, BM_PlainDungeonFrame);

// The viewer's picture as it stands.
std::unique_ptr<TBitmap> Snapshot(TGLMemoryViewer& viewer)
{
    return std::unique_ptr<TBitmap>(viewer.Buffer()->CreateSnapShotBitmap());
}

// The share of the pixels that differ between two pictures of one size.
double ChangedShare(const TBitmap& before, const TBitmap& after)
{
    int64_t changed = 0;
    for (int32_t y = 0; y < before.Height(); ++y) {
        const uint8_t* p = before.ScanLine(y);
        const uint8_t* q = after.ScanLine(y);
        for (int32_t x = 0; x < before.Width(); ++x, p += before.BytesPerPixel(), q += after.BytesPerPixel())
            changed += p[0] != q[0] || p[1] != q[1] || p[2] != q[2];
    }
    return static_cast<double>(changed) / (static_cast<double>(before.Width()) * before.Height());
}

void BM_DungeonFireFrame(benchmark::State& state)
{
    TDungeonBench bench;
    // The frame must show the fire: the pixels it changes in the view, the scene otherwise as it was.
    double shown = 0;
    if (bench.Ready) {
        for (int32_t k = 0; k < cWarmUpFrames; ++k) bench.Frame();
        const std::unique_ptr<TBitmap> before = Snapshot(*bench.Viewer);
        LightFireAhead(*bench.Form);
        bench.Viewer->Render();
        shown = ChangedShare(*before, *Snapshot(*bench.Viewer));
        if (shown < 0.001) {
            state.SkipWithError("the fire does not show in the frame");
            return;
        }
    }
    double time = 2;
    RunFrames(state, bench, [&bench, &time] {
        bench.Form->GLFireFXManager1->DoProgress(TProgressTimes{1.0 / 60, time += 1.0 / 60});
        bench.Frame();
    });
    if (bench.Ready) {
        state.counters["particles"] = bench.Form->GLFireFXManager1->ParticleCount();
        state.counters["fire_share"] = shown;
    }
}
BENCHMARK(BM_DungeonFireFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_BASELINE(BM_DungeonFireFrame, BM_DungeonFrame);

} // namespace
