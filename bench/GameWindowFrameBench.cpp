// The game's frames as the program shows them, on its own window: the game started on the demo adventure in the
// program folder as the program starts it, each frame a tick of the frame clock and the paint of the game's view
// (rendered and put on the X server), the game's timers running between frames as the message loop runs them. Three
// views: the main menu as the start-up leaves it; exploring the cellar where a new game begins; and a battle there,
// at the farthest view distance the configuration allows: left to itself, the game would move the distance by the
// frame rate it measures once a second, and the frames timed would show different views. The battle is the one the
// rendered battle frame of a memory viewer shows (BM_BattleFrameRendered), its floating numbers put back before
// every frame as there, so the pair compares the same picture with and without the window.
//
// Beside the time a frame takes, each run gives the processor time of a frame: the whole process's (cpu_ms, the
// renderer's threads included), the main thread's (main_ms), and of that the game's tick (game_ms: the frame
// routine, the scene's progress and the sound) and the paint (paint_ms: the engine's walk of the scene, the driver's
// work on the main thread and the present), and the allocations of the game's tick (allocs). The heap is set as the
// program sets it (KeepFrameBuffersInHeap), for the rest of the process. BM_GameWindowSamples runs each view for 20
// seconds and gives the frame rate of every whole second: the lowest (fps_min) and the median (fps_median).
// BM_GameWindowSaveFrame times the frame in which F8 saves the game, into the program folder's saves.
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
#include "RendererHeap.h"
#include "UGH_data.h"
#include "UGH_main.h"
#include "UGH_program.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include <sys/resource.h>

// Allocations through new on the thread that counts them, while it counts: the game's tick allocating every frame
// shows in the counter "allocs". Replacing new is this program's own affair; the other benchmarks pay a test of a
// thread-local flag.
thread_local int64_t vNewCount = 0;
thread_local bool vCountingNew = false;

// Every unaligned form of new and delete is replaced, so that each allocation is freed by its own allocator.
void* CountedAllocation(std::size_t size) noexcept
{
    if (vCountingNew) ++vNewCount;
    return std::malloc(size != 0 ? size : 1);
}

void* operator new(std::size_t size)
{
    if (void* memory = CountedAllocation(size)) return memory;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

namespace {

enum TWindowView { wvMenu, wvDungeon, wvBattle };

// User and system time of the whole process so far, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Processor time of the calling thread so far, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Frames until the request forms are answered (with their first button).
template <class F> bool Settle(F frame)
{
    for (int32_t k = 0; k < 600; ++k) {
        if (rfmode) Form1->ClickGButton(48);
        frame();
        if (!rfmode && !rfqueue[1].active) return true;
    }
    return false;
}

// The game started on its window and brought to one view; frames run as the message loop runs them, their
// processor time split between the game's tick and the paint.
class TWindowGame {
public:
    explicit TWindowGame(TWindowView view) { Start(view); }

    ~TWindowGame()
    {
        if (FAdjusting) desiredfpson = true;
        btlmode = false;
        FreeGameWindows(FWindows);
    }

    // Null when the view is on screen, else why it is not.
    const char* Error() const { return FError; }

    void Frame()
    {
        if (FPopsKept) dmgpops = FPops;
        const double start = ThreadSeconds();
        vCountingNew = true;
        Form1->GLCadencer1->Progress();
        vCountingNew = false;
        const double ticked = ThreadSeconds();
        Application->ProcessMessages();
        const double painted = ThreadSeconds();
        FTick += ticked - start;
        FPaint += painted - ticked;
    }

    // Clears the processor times counted so far.
    void StartCounting()
    {
        FTick = FPaint = 0;
        vNewCount = 0;
        FProcess = ProcessorSeconds();
    }

    // The processor time per frame of the frames since StartCounting.
    void Report(benchmark::State& state, int64_t frames) const
    {
        const double perFrame = 1000.0 / static_cast<double>(std::max<int64_t>(frames, 1));
        state.counters["cpu_ms"] = (ProcessorSeconds() - FProcess) * perFrame;
        state.counters["main_ms"] = (FTick + FPaint) * perFrame;
        state.counters["game_ms"] = FTick * perFrame;
        state.counters["paint_ms"] = FPaint * perFrame;
        state.counters["viewdist"] = viewdist;
        // The view's size: the window is laid out as the program lays it out, and the renderer's work grows with it.
        state.counters["view_w"] = scrw;
        state.counters["view_h"] = scrh;
        state.counters["allocs"] = static_cast<double>(vNewCount) / static_cast<double>(std::max<int64_t>(frames, 1));
    }

private:
    void Start(TWindowView view)
    {
        if (!GetX11Display()) {
            FError = "needs an X server: the game's view draws on a native window (run under xvfb-run)";
            return;
        }
        StartGameWindowEngine();
        // The heap as the program sets it: where the software renderer draws, its frame buffers stay in the heap
        // rather than being mapped and faulted in anew every frame. The setting lasts for the process.
        KeepFrameBuffersInHeap();
        // A start-up that fails says so on stderr instead of waiting on a box nobody answers.
        SetMessageBoxHook(nullptr);
        FWindows = StartGame();
        if (!FWindows.Started) {
            FError = "the game did not start on the program folder's data";
            return;
        }
        // Ticked by hand, as fast as the frames go: ticking on its own, the clock would keep the message queue full.
        Form1->GLCadencer1->SetMode(cmManual);
        SetRandSeed(2022);
        const auto frame = [this] { Frame(); };
        if (view != wvMenu) {
            mmmode = false;
            ingame = true;
            Form1->StartNewGame();
            if (!Settle(frame)) {
                FError = "the new game did not settle";
                return;
            }
        }
        if (view == wvBattle && !OpenBattle(*Form1, frame)) {
            FError = "no battle opened on the start map";
            return;
        }
        FAdjusting = desiredfpson;
        desiredfpson = false;
        viewdist = maxvd;
        Form1->FullMBW(viewdist);
        // The floating numbers are put back before every frame, so that none retires.
        FPops = dmgpops;
        FPopsKept = true;
        // The renderer compiles a shader for each new combination of state in a view's first frames.
        for (int32_t k = 0; k < 60; ++k) Frame();
    }

    TGameWindows FWindows;
    const char* FError = nullptr;
    bool FAdjusting = false, FPopsKept = false;
    decltype(dmgpops) FPops;
    double FTick = 0, FPaint = 0, FProcess = 0;
};

void RunWindowFrames(benchmark::State& state, TWindowView view)
{
    TWindowGame game(view);
    if (game.Error()) {
        state.SkipWithError(game.Error());
        return;
    }
    game.StartCounting();
    for (auto _ : state) game.Frame();
    game.Report(state, state.iterations());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameWindowMenuFrame(benchmark::State& state)
{
    RunWindowFrames(state, wvMenu);
}
BENCHMARK(BM_GameWindowMenuFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GameWindowDungeonFrame(benchmark::State& state)
{
    RunWindowFrames(state, wvDungeon);
}
BENCHMARK(BM_GameWindowDungeonFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_GameWindowBattleFrame(benchmark::State& state)
{
    RunWindowFrames(state, wvBattle);
}
BENCHMARK(BM_GameWindowBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_BASELINE(BM_GameWindowBattleFrame, BM_BattleFrameRendered);

// F8 in the dungeon: the frame that takes the key saves the game (the files made, each flushed with its folder, the
// set read back, the marker switched), the longest frame a player sees there. Each round is that frame alone, in
// wall time, the "Saved" notice answered between rounds; longest_ms is the longest of the rounds.
void BM_GameWindowSaveFrame(benchmark::State& state)
{
    TWindowGame game(wvDungeon);
    if (game.Error()) {
        state.SkipWithError(game.Error());
        return;
    }
    const auto frame = [&] { game.Frame(); };
    double longest = 0;
    game.StartCounting();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        uint16_t key = VK_F1 + 7;
        Form1->FormKeyUp(nullptr, key, {});
        game.Frame();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        const bool saved = rftitle == strarr[34];
        const bool settled = Settle(frame);
        state.ResumeTiming();
        if (!saved || !settled) {
            const std::string why = saved ? "the \"Saved\" notice did not close" : "F8 did not save: " + rftext;
            state.SkipWithError(why.c_str());
            break;
        }
    }
    game.Report(state, state.iterations());
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_GameWindowSaveFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The frame rate of every whole second of 20, as a player would see it change: the time is that of a frame
// averaged over the run.
constexpr int32_t cSampleSeconds = 20;

void BM_GameWindowSamples(benchmark::State& state)
{
    TWindowGame game(static_cast<TWindowView>(state.range(0)));
    if (game.Error()) {
        state.SkipWithError(game.Error());
        return;
    }
    using TClock = std::chrono::steady_clock;
    std::vector<int32_t> perSecond(cSampleSeconds, 0);
    int64_t frames = 0;
    for (auto _ : state) {
        game.StartCounting();
        const TClock::time_point start = TClock::now();
        for (;;) {
            game.Frame();
            const auto second = std::chrono::duration_cast<std::chrono::seconds>(TClock::now() - start).count();
            if (second >= cSampleSeconds) break;
            ++perSecond[static_cast<size_t>(second)];
            ++frames;
        }
        state.SetIterationTime(std::chrono::duration<double>(TClock::now() - start).count() /
                               static_cast<double>(std::max<int64_t>(frames, 1)));
    }
    game.Report(state, frames);
    std::sort(perSecond.begin(), perSecond.end());
    state.counters["fps_min"] = perSecond.front();
    state.counters["fps_median"] = (perSecond[cSampleSeconds / 2 - 1] + perSecond[cSampleSeconds / 2]) / 2.0;
}
BENCHMARK(BM_GameWindowSamples)
    ->ArgName("view")
    ->Arg(wvMenu)
    ->Arg(wvDungeon)
    ->Arg(wvBattle)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace
