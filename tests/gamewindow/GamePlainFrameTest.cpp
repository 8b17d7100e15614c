// The frames the frame benchmarks draw by hand as their baselines (TPlainFrame: direct OpenGL calls drawing the
// same geometry, textures, materials and lights in the same order) show the engine's picture, pixel for pixel: the
// start map's dungeon with a fire burning in view, and the benchmarks' battle of eleven enemies with its effect
// icons, floating numbers, cards and texts. Both frames are drawn in one memory viewer's context at the benchmarks'
// 1024 x 768; the plain ones are kept as pictures. A plain frame that left out an object, a text or the fire, drew
// one in another place or order, or set a material's state otherwise would differ.
#include "BenchBattle.h"
#include "BenchViewer.h"
#include "DungeonWindow.h"
#include "GamePlay.h"
#include "PlainFrame.h"

#include "GLState.h"
#include "GLWin32Viewer.h"
#include "Graphics.h"
#include "UGH_data.h"
#include "VAVodad.h"
#include "VirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class GamePlainFrame : public GamePlay {
protected:
    void SetUp() override
    {
        GamePlay::SetUp();
        NewGame(cBattleSeed);
        Viewer = NewBenchViewer(Game().mcam, 1024, 768);
        ASSERT_NE(Viewer, nullptr);
    }
    void TearDown() override { Free(Viewer); }

    std::unique_ptr<TBitmap> EngineFrame()
    {
        Viewer->Render();
        return std::unique_ptr<TBitmap>(Viewer->Buffer()->CreateSnapShotBitmap());
    }
    // The viewer's last frame drawn by hand, kept as the picture name; what it cannot draw fails the test. It is
    // drawn over a buffer cleared to magenta: the engine's frame left in the buffer would match whatever the plain
    // frame failed to draw.
    std::unique_ptr<TBitmap> PlainFrame(const std::string& name)
    {
        TPlainFrame plain(*Viewer);
        EXPECT_EQ(plain.Missing(), "");
        {
            TGLContext* const context = Viewer->Buffer()->RenderingContext();
            const TActiveContext active(context);
            context->GLStates()->SetColorClearValue({1, 0, 1, 1});
            GetCurrentGL()->Clear(GL_COLOR_BUFFER_BIT);
        }
        plain.Render();
        std::unique_ptr<TBitmap> frame(Viewer->Buffer()->CreateSnapShotBitmap());
        SavePicture(*frame, "plain-frame-" + name + ".png");
        return frame;
    }

    TGLMemoryViewer* Viewer = nullptr;
};

TEST_F(GamePlainFrame, TheDungeonWithAFireInViewDrawnByHandIsTheEnginesPicture)
{
    const std::unique_ptr<TBitmap> unlit = EngineFrame();
    TGLSphere* carrier = LightFireAhead(Game());
    const std::unique_ptr<TBitmap> engine = EngineFrame();
    // The fire shows: a comparison of frames without it would not tell whether the plain frame draws it.
    EXPECT_GT(PixelsThatDiffer(*unlit, *engine), 1024 * 768 / 100);
    const std::unique_ptr<TBitmap> plain = PlainFrame("dungeon");
    FreeAndNil(carrier);
    EXPECT_EQ(PixelsThatDiffer(*engine, *plain), 0);
}

TEST_F(GamePlainFrame, TheBattleDrawnByHandIsTheEnginesPicture)
{
    ASSERT_TRUE(OpenBattle(Game(), [] { TickFrame(1.0 / 60); }));
    // Frames lay out the effect icons and floating numbers the battle was given and settle the hand, the numbers
    // put back after each (as the benchmark's frames do), so that none retires.
    const auto pops = dmgpops;
    for (const double dt : {0.5, 0.5, 1.0 / 60}) {
        TickFrame(dt);
        dmgpops = pops;
    }
    const std::unique_ptr<TBitmap> engine = EngineFrame();
    const std::unique_ptr<TBitmap> plain = PlainFrame("battle");
    // The battle is left as the game's key for it leaves it.
    PressKey(VK_F1 + 11);
    EXPECT_FALSE(btlmode);
    EXPECT_EQ(PixelsThatDiffer(*engine, *plain), 0);
}

} // namespace
