// Choosing a window surface's frame path from the times its first frames took by each.
#include "PresentChooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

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
