#include "PresentChooser.h"

#include <algorithm>

// Shared memory is kept only when its median frame is this much shorter than the driver's: a difference within
// the noise of a few frames is no win.
constexpr double cSharedMustSave = 0.05;

TPglPresentPath TPresentChooser::Next() const
{
    if (FDecided) return FWinner;
    // Two frames by the driver, two by shared memory, and again: the driver first, as the surface's first frame
    // goes through it anyway.
    return (FTrialFrames / 2) % 2 == 0 ? TPglPresentPath::DriverSwap : TPglPresentPath::SharedMemory;
}

void TPresentChooser::Shown(TPglPresentPath APath, double AStart)
{
    if (FDecided) return;
    if (FLast && FBeforeLast == FLast) {
        TSamples& samples = SamplesOf(*FLast);
        if (samples.Count < cRounds) samples.Seconds[samples.Count++] = AStart - FLastStart;
    }
    FBeforeLast = FLast;
    FLast = APath;
    FLastStart = AStart;
    // The frame after the last round closes its timing.
    if (++FTrialFrames > 4 * cRounds) Decide();
}

void TPresentChooser::Interrupt()
{
    FBeforeLast.reset();
    FLast.reset();
}

double TPresentChooser::Median(TPglPresentPath APath) const
{
    const TSamples& samples = SamplesOf(APath);
    // Never more than the rounds: the bound also lets the compiler see the sort stays inside the array.
    const int32_t count = std::min(samples.Count, cRounds);
    if (count <= 0) return 0;
    std::array<double, cRounds> sorted = samples.Seconds;
    std::sort(sorted.begin(), sorted.begin() + count);
    const int32_t half = count / 2;
    return count % 2 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
}

void TPresentChooser::Decide()
{
    FDecided = true;
    const double driver = Median(TPglPresentPath::DriverSwap), shared = Median(TPglPresentPath::SharedMemory);
    FWinner = driver > 0 && shared > 0 && shared < driver * (1 - cSharedMustSave) ? TPglPresentPath::SharedMemory
                                                                                  : TPglPresentPath::DriverSwap;
}
