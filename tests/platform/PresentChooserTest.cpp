// Choosing a window surface's frame path from the times its first frames took by each, and the way its frames take
// from the user's switch, the renderer, the swap interval and what the server offers.
#include "PresentChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

namespace {

constexpr auto D = TPglPresentPath::DriverSwap;
constexpr auto S = TPglPresentPath::SharedMemory;

// The time a frame takes by a path, given the frame's number in the run.
using TFrameTime = std::function<double(int AFrame, TPglPresentPath APath)>;

// Shows AFrames frames as a surface does: each by the path the chooser names (by the driver where shared memory
// is refused), its swap starting when the last frame's time is up. Returns the paths taken, "D" and "S".
std::string ShowFrames(TPresentChooser& AChooser, int AFrames, const TFrameTime& ATime, bool ARefused = false)
{
    std::string paths;
    double clock = 0;
    for (int frame = 0; frame < AFrames; ++frame) {
        const TPglPresentPath path = ARefused ? D : AChooser.Next();
        AChooser.Shown(path, clock);
        paths += path == D ? 'D' : 'S';
        clock += ATime(frame, path);
    }
    return paths;
}

TFrameTime Constant(double ADriver, double AShared)
{
    return [=](int, TPglPresentPath APath) { return APath == D ? ADriver : AShared; };
}

} // namespace

// Both paths by turns, two frames each, five rounds and one frame that closes the last timing; then the faster
// path for good.
TEST(PresentChooser, TriesBothPathsByTurnsThenKeepsTheFaster)
{
    TPresentChooser chooser;
    EXPECT_EQ(ShowFrames(chooser, 21, Constant(0.010, 0.004)), "DDSSDDSSDDSSDDSSDDSSD");
    EXPECT_TRUE(chooser.Decided());
    EXPECT_NEAR(chooser.Median(D), 0.010, 1e-9);
    EXPECT_NEAR(chooser.Median(S), 0.004, 1e-9);
    // Later frames keep the path, whatever they take.
    EXPECT_EQ(ShowFrames(chooser, 6, Constant(0.001, 0.050)), "SSSSSS");
    EXPECT_NEAR(chooser.Median(S), 0.004, 1e-9);

    TPresentChooser slowShared;
    EXPECT_EQ(ShowFrames(slowShared, 27, Constant(0.004, 0.010)), "DDSSDDSSDDSSDDSSDDSSDDDDDDD");
}

// Shared memory only where it wins clearly: a tie or a win within the noise goes to the driver. Medians, so one
// slow frame does not decide.
TEST(PresentChooser, SharedMemoryOnlyWhereItsMedianWinsClearly)
{
    const struct {
        const char* Name;
        TFrameTime Time;
        TPglPresentPath Kept;
    } cases[] = {
        {"shared memory twice as fast", Constant(0.010, 0.005), S},
        {"the driver twice as fast", Constant(0.005, 0.010), D},
        {"a tie", Constant(0.010, 0.010), D},
        {"shared memory 3 % faster", Constant(0.010, 0.0097), D},
        {"shared memory 10 % faster", Constant(0.010, 0.009), S},
        // Driver frames of 10 ms with one of 80 ms (mean 24 ms) against shared-memory frames of 12 ms.
        {"one slow driver frame", [](int AFrame, TPglPresentPath APath) {
             return APath == S ? 0.012 : AFrame == 5 ? 0.080 : 0.010;
         }, D},
        // Shared-memory frames of 5 ms with one of 90 ms against driver frames of 10 ms.
        {"one slow shared-memory frame", [](int AFrame, TPglPresentPath APath) {
             return APath == D ? 0.010 : AFrame == 7 ? 0.090 : 0.005;
         }, S},
    };
    for (const auto& c : cases) {
        TPresentChooser chooser;
        ShowFrames(chooser, 21, c.Time);
        EXPECT_TRUE(chooser.Decided()) << c.Name;
        EXPECT_EQ(chooser.Next(), c.Kept) << c.Name;
    }
}

// A server or context that refuses shared memory: every frame goes through the driver, and the trial ends with the
// driver having nothing to beat it.
TEST(PresentChooser, RefusedSharedMemoryLeavesTheDriver)
{
    TPresentChooser chooser;
    ShowFrames(chooser, 21, Constant(0.010, 0.001), /*ARefused=*/true);
    EXPECT_TRUE(chooser.Decided());
    EXPECT_EQ(chooser.Next(), D);
    EXPECT_NEAR(chooser.Median(D), 0.010, 1e-9);
    EXPECT_EQ(chooser.Median(S), 0);
}

// A frame shown meanwhile outside the trial (a swap interval set for a while) ends the timing of the frame before:
// the pause is no frame's time.
TEST(PresentChooser, AFrameOutsideTheTrialIsNoFramesTime)
{
    TPresentChooser chooser;
    double clock = 0;
    for (int frame = 0; frame < 21; ++frame) {
        const TPglPresentPath path = chooser.Next();
        chooser.Shown(path, clock);
        clock += path == D ? 0.010 : 0.008;
        // After the second driver frame of the first three rounds, a second's pause with a frame of another way.
        if (frame == 1 || frame == 5 || frame == 9) {
            chooser.Interrupt();
            clock += 1;
        }
    }
    EXPECT_TRUE(chooser.Decided());
    EXPECT_NEAR(chooser.Median(D), 0.010, 1e-9);
    EXPECT_EQ(chooser.Next(), S);
}

// A path forced by the user's switch is every frame's from the first, with nothing timed.
TEST(PresentChooser, AForcedPathIsKept)
{
    for (const TPglPresentPath forced : {D, S}) {
        TPresentChooser chooser(forced);
        EXPECT_TRUE(chooser.Decided());
        const std::string paths = ShowFrames(chooser, 8, Constant(forced == D ? 0.050 : 0.001, forced == D ? 0.001 : 0.050));
        EXPECT_EQ(paths, std::string(8, forced == D ? 'D' : 'S'));
        EXPECT_EQ(chooser.Median(D), 0);
        EXPECT_EQ(chooser.Median(S), 0);
    }
}

namespace {

// A window system for a surface's way, as a test plays it: an X server with shared memory or without, whose
// hand-over is refused until a driver's swap has noted the window's size (so the surface's first frame goes
// through the driver), a renderer's name, and a clock each frame moves on by the time its path takes.
class TWindowSystem final : public TPresentTarget {
public:
    TWindowSystem(bool ASharedMemory, std::string ARenderer, TFrameTime ATime)
        : FSharedMemory(ASharedMemory), FRenderer(std::move(ARenderer)), FTime(std::move(ATime))
    {
    }

    bool SharedMemoryOpen() const override { return FSharedMemory; }
    bool PresentShared() override
    {
        if (!FSizeNoted) return false;
        Shown(S);
        return true;
    }
    bool SwapByDriver() override
    {
        Shown(D);
        return true;
    }
    void DriverSwapped(bool ANoteSize) override { FSizeNoted = ANoteSize; }
    std::string RendererName() override { return FRenderer; }
    double Now() override { return FClock; }

private:
    void Shown(TPglPresentPath APath) { FClock += FTime(FFrames++, APath); }

    bool FSharedMemory;
    std::string FRenderer;
    TFrameTime FTime;
    bool FSizeNoted = false;
    int FFrames = 0;
    double FClock = 0;
};

// A frame path and interval case: the frames' paths and the interval read on a server with shared memory, and the
// interval read on one without (where every frame goes through the driver).
struct TWayCase {
    const char* Name;
    const char* Renderer;
    const char* Switch; // MIREFALL_PRESENT; "" when not set
    int32_t Interval;
    TFrameTime Time;
    const char* Paths;
    int32_t Kept, KeptWithoutSharedMemory;
};

constexpr char cSoftware[] = "llvmpipe (LLVM 15.0.6, 256 bits)";
constexpr char cCard[] = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)";

} // namespace

// Through the driver, with the swap interval asked for, where a graphics card draws or the user's switch says so;
// drawn in software with no interval, the trial's faster path (and nothing waits: the interval read is 0), through
// the driver where the server has no shared memory. The switch "shm" forces shared memory whatever the renderer and
// the interval, once the first frame has told the driver the window's size. The interval read is the one the frames
// keep, within the config's bounds: Mesa's software configs allow only 1, a card's here 0 to 4.
TEST(PresentWay, FramesTakeTheWayTheirRendererSwitchAndIntervalGiveAndKeepTheIntervalRead)
{
    const TFrameTime sharedFaster = Constant(0.010, 0.004), driverFaster = Constant(0.004, 0.010);
    const std::string trial = "DDSSDDSSDDSSDDSSDDSSD";
    const TWayCase cases[] = {
        {"software, VSync off, shared memory faster", cSoftware, "", 0, sharedFaster, "DDSSDDSSDDSSDDSSDDSSDSSS", 0, 1},
        {"software, VSync off, the driver faster", cSoftware, "", 0, driverFaster, "DDSSDDSSDDSSDDSSDDSSDDDD", 0, 1},
        {"software, VSync on", cSoftware, "", 1, sharedFaster, "DDDD", 1, 1},
        {"a card, VSync off", cCard, "", 0, sharedFaster, "DDDD", 0, 0},
        {"a card, VSync on", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "", 2, sharedFaster, "DDDD", 2, 2},
        {"the switch forces the driver", cSoftware, "driver", 0, sharedFaster, "DDDD", 1, 1},
        {"the switch forces shared memory", cCard, "shm", 1, driverFaster, "DSSS", 0, 1},
        {"an unknown switch leaves the choice", cSoftware, "fast", 0, sharedFaster, "DDSSDDSSDDSSDDSSDDSSDSSS", 0, 1},
    };
    for (const TWayCase& c : cases)
        for (const bool sharedMemory : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + (sharedMemory ? ", a server with shared memory" : ", a server without"));
            const bool software = PglIsSoftwareRenderer(c.Renderer);
            TWindowSystem system(sharedMemory, c.Renderer, c.Time);
            TPresentWay way(PresentSwitchOf(c.Switch), software ? 1 : 0, software ? 1 : 4);
            way.SetInterval(c.Interval);
            std::string paths;
            for (std::size_t frame = 0; frame < std::string_view(c.Paths).size(); ++frame) {
                ASSERT_TRUE(way.Swap(system, true));
                paths += way.Path() == D ? 'D' : 'S';
            }
            EXPECT_EQ(paths, sharedMemory ? std::string(c.Paths) : std::string(paths.size(), 'D'));
            EXPECT_EQ(way.Interval(system), sharedMemory ? c.Kept : c.KeptWithoutSharedMemory);
            const TPglPresentTrial found = way.Trial();
            if (sharedMemory && std::string(c.Paths).starts_with(trial)) {
                EXPECT_TRUE(found.Decided);
                EXPECT_NEAR(found.DriverSeconds, c.Time(0, D), 1e-9);
                EXPECT_NEAR(found.SharedSeconds, c.Time(0, S), 1e-9);
            }
        }
}
