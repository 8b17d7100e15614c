// Battles against their baselines.
// - The frame logic of a battle on an unshown main window (CadencerRun with its blocks, nothing rendered): eleven
//   enemies, 24 timed effects on each side (48 icons) and 100 floating numbers, beside the frame of the same
//   window exploring. The floating numbers are put back before every frame of both, so that none retires.
// - The same frame rendered at 1024 x 768 on the demo adventure's start map (the game's frame and the render of
//   its scene by a memory viewer, in real time: the software renderer rasterises on threads of its own),
//   beside the frame of the same window exploring there. The render of the battle's scene alone (the viewer's
//   frame without the game's logic) beside the same picture drawn by hand (TPlainFrame: direct OpenGL calls
//   drawing the same geometry, textures and texts in the same order), which runs no game logic either. Run with
//   LIBGL_ALWAYS_SOFTWARE=1 for llvmpipe.
// - ShuffleHand for a player who owns one card of 1001 (every slot draws until it meets it), beside the same
//   number of bare generator draws from the same seed.
// - AddNewCard looking for an affordable card of the player's skill when none is (501 passes over 1001 cards),
//   beside one bare generator draw per card examined.
#include "UGH_data.h"
#include "UGH_main.h"

#include "BenchBaseline.h"
#include "BenchBattle.h"
#include "BenchViewer.h"
#include "DungeonWindow.h"
#include "PlainFrame.h"

#include "GLContext.h"
#include "GLObjects.h"
#include "GLWin32Context.h"
#include "GLWin32Viewer.h"
#include "RandomGenerator.h"
#include "VAVodad.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int32_t cCards = 1001;
constexpr int32_t cNewCardPasses = 501;
constexpr uint32_t cSeed = 20261211;
// Frames rendered before timing: the software renderer compiles its shaders for each new combination of state
// in the first frames of a view (a battle's first frames took 25 ms more each), and a short run timed those alone.
constexpr int32_t cWarmUpFrames = 60;

// An unshown main window exploring an open 20 x 20 level, its interface objects and buttons made, its view
// 1024 x 768; monster 0 and card 0 (a plain hit both own) are ready for a battle.
std::unique_ptr<TForm1, TFreeDeleter> ExploringWindow()
{
    ResetGameTables();
    std::unique_ptr<TForm1, TFreeDeleter> form(new TForm1(nullptr));
    for (TGLLightSource*& light : form->scenelights)
        light = TGLBaseSceneObject::CreateAsChild<TGLLightSource>(form->dcgame);
    for (int32_t i = 0; i <= 420; ++i) strarr[i] = "s" + std::to_string(i);
    seteffectpolarity();
    form->VAVodadViewer1->SetBounds(0, 0, 1024, 768);
    form->prepareuiobjects();
    form->definebutsets();
    form->ClearLevel();
    for (int32_t x = 1; x < mapmaxx; ++x)
        for (int32_t y = 1; y < mapmaxy; ++y) levelgrid[x][y].passable = true;
    playerx = playery = 5;
    levelbusy = mmmode = btlmode = false;
    ingame = true;
    fsinitdone = true;
    card& hit = cards[0];
    hit.name = "hit";
    hit.enabled = hit.active = true;
    hit.dmgph = 20;
    hit.consumes = -1;
    cardcount = 1;
    character& monster = monsters[0];
    monster = character();
    monster.name = "bench";
    monster.lvl = 1;
    monster.strength = monster.intelligence = monster.speed = monster.endurance = 10;
    monster.spellbook[0] = true;
    monstercount = 2;
    form->ResetStats();
    player.name = "Hero";
    player.spellbook[0] = true;
    return form;
}

std::unique_ptr<TForm1, TFreeDeleter> BattleWindow()
{
    auto form = ExploringWindow();
    if (!OpenBattle(*form, [&form] { form->CadencerRun(1.0 / 60); })) std::abort();
    return form;
}

// Frames of form, each after the floating numbers are put back as they were at the start.
void RunFrames(benchmark::State& state, TForm1& form)
{
    const auto pops = dmgpops;
    for (auto _ : state) {
        dmgpops = pops;
        form.CadencerRun(1.0 / 60);
    }
    benchmark::DoNotOptimize(halfw);
}

void BM_BattleFrameLogic(benchmark::State& state)
{
    const auto form = BattleWindow();
    RunFrames(state, *form);
    btlmode = false;
}
BENCHMARK(BM_BattleFrameLogic);

void BM_ExplorationFrameLogic(benchmark::State& state)
{
    const auto form = ExploringWindow();
    RunFrames(state, *form);
}
BENCHMARK(BM_ExplorationFrameLogic);
BENCHMARK_BASELINE(BM_BattleFrameLogic, BM_ExplorationFrameLogic);

// The main window on the demo adventure with a 1024 x 768 memory viewer, in a battle or exploring; Ready is
// false without OpenGL, without the demo adventure or when the battle did not open.
struct TRenderedGame {
    explicit TRenderedGame(bool battle)
    {
        RegisterGLWin32Context();
        InitContextModule();
        Form = DungeonWindow();
        if (!Form) return;
        // The game lays its view out for the size the benchmark renders.
        Form->VAVodadViewer1->SetBounds(0, 0, 1024, 768);
        Viewer = NewBenchViewer(Form->mcam, 1024, 768);
        Ready = Viewer && (!battle || OpenBattle(*Form, [this] { Form->CadencerRun(1.0 / 60); }));
        Pops = dmgpops;
    }
    ~TRenderedGame()
    {
        btlmode = false;
        Free(Viewer);
        Form.reset();
        gamedir.clear();
        ResetGameTables();
        DoneContextModule();
    }

    // The game's frame, the floating numbers put back as they were when the battle opened, so that none retires.
    void Frame()
    {
        dmgpops = Pops;
        Form->CadencerRun(1.0 / 60);
        Viewer->Render();
    }
    // The frame's render alone: the scene as the last frame left it.
    void Render() { Viewer->Render(); }

    std::unique_ptr<TForm1, TFreeDeleter> Form;
    TGLMemoryViewer* Viewer = nullptr;
    bool Ready = false;
    decltype(dmgpops) Pops;
};

// Rendered frames with the frame rate beside the time; skips when the game is not ready.
void RunRenderedFrames(benchmark::State& state, bool battle)
{
    TRenderedGame game(battle);
    if (!game.Ready) {
        state.SkipWithError("no OpenGL context, no demo adventure in the program folder or no battle");
        return;
    }
    for (int32_t k = 0; k < cWarmUpFrames; ++k) game.Frame();
    for (auto _ : state) game.Frame();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BattleFrameRendered(benchmark::State& state)
{
    RunRenderedFrames(state, true);
}
// The rendered battle frames run as long as the game-window battle frame does, so that they carry the same name
// suffix, by which the ratios pair them.
BENCHMARK(BM_BattleFrameRendered)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_ExplorationFrameRendered(benchmark::State& state)
{
    RunRenderedFrames(state, false);
}
BENCHMARK(BM_ExplorationFrameRendered)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_BASELINE(BM_BattleFrameRendered, BM_ExplorationFrameRendered);

// The battle's scene rendered by the viewer after the warm-up, with none of the game's logic: the work the
// hand-drawn frame below does.
void BM_BattleSceneRender(benchmark::State& state)
{
    TRenderedGame game(true);
    if (!game.Ready) {
        state.SkipWithError("no OpenGL context, no demo adventure in the program folder or no battle");
        return;
    }
    for (int32_t k = 0; k < cWarmUpFrames; ++k) game.Frame();
    for (auto _ : state) game.Render();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BattleSceneRender)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// The battle's frame after the warm-up, drawn by hand.
void BM_PlainBattleFrame(benchmark::State& state)
{
    TRenderedGame game(true);
    if (!game.Ready) {
        state.SkipWithError("no OpenGL context, no demo adventure in the program folder or no battle");
        return;
    }
    for (int32_t k = 0; k < cWarmUpFrames; ++k) game.Frame();
    TPlainFrame plain(*game.Viewer);
    if (!plain.Missing().empty()) {
        state.SkipWithError(("the plain frame cannot draw " + plain.Missing()).c_str());
        return;
    }
    for (int32_t k = 0; k < cWarmUpFrames; ++k) plain.Render();
    for (auto _ : state) plain.Render();
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = plain.Draws();
}
BENCHMARK(BM_PlainBattleFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK_BASELINE(BM_BattleSceneRender, BM_PlainBattleFrame);

// A table of 1001 existing cards of which the player owns only card 500, in the deck.
std::unique_ptr<TForm1, TFreeDeleter> OneOwnedCardWindow()
{
    auto form = ExploringWindow();
    for (int32_t k = 0; k < cCards; ++k) {
        cards[k] = cards[0];
        cards[k].mc = 1000;
    }
    cardcount = cCards;
    player.spellbook.Fill(false);
    player.spellbook[500] = true;
    return form;
}

// The generator's steps from seed to end.
int64_t DrawsBetween(uint32_t seed, uint32_t end)
{
    SetRandSeed(seed);
    int64_t draws = 0;
    for (; RandSeed() != end; ++draws) Random();
    return draws;
}

// The draws of one whole new hand from cSeed.
int64_t HandDraws(TForm1& form)
{
    SetRandSeed(cSeed);
    form.ShuffleHand(player, true);
    return DrawsBetween(cSeed, RandSeed());
}

void BM_ShuffleHandOneOwnedCard(benchmark::State& state)
{
    const auto form = OneOwnedCardWindow();
    for (auto _ : state) {
        SetRandSeed(cSeed);
        form->ShuffleHand(player, true);
    }
    benchmark::DoNotOptimize(player.hand[0]);
    state.counters["draws"] = static_cast<double>(HandDraws(*form));
}
BENCHMARK(BM_ShuffleHandOneOwnedCard)->Unit(benchmark::kMicrosecond);

void BM_PlainHandDraws(benchmark::State& state)
{
    const auto form = OneOwnedCardWindow();
    const int64_t draws = HandDraws(*form);
    for (auto _ : state) {
        SetRandSeed(cSeed);
        int32_t sum = 0;
        for (int64_t k = 0; k < draws; ++k) sum += Random(cCards);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["draws"] = static_cast<double>(draws);
}
BENCHMARK(BM_PlainHandDraws)->Unit(benchmark::kMicrosecond);
BENCHMARK_BASELINE(BM_ShuffleHandOneOwnedCard, BM_PlainHandDraws);

void BM_AddNewCardNoneAffordable(benchmark::State& state)
{
    const auto form = OneOwnedCardWindow();
    player.manamax = 10;
    for (auto _ : state) form->AddNewCard(true, -1, false, false, false, player);
    benchmark::DoNotOptimize(lastnewcard);
}
BENCHMARK(BM_AddNewCardNoneAffordable)->Unit(benchmark::kMillisecond);

void BM_PlainNewCardDraws(benchmark::State& state)
{
    for (auto _ : state) {
        int32_t sum = 0;
        for (int32_t pass = 0; pass < cNewCardPasses; ++pass)
            for (int32_t k = 0; k < cCards; ++k) sum += Random(100);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainNewCardDraws)->Unit(benchmark::kMillisecond);
BENCHMARK_BASELINE(BM_AddNewCardNoneAffordable, BM_PlainNewCardDraws);

} // namespace
