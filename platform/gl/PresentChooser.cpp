#include "PresentChooser.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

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

TPresentSwitch PresentSwitchOf(std::string_view AValue)
{
    if (AValue == "driver") return TPresentSwitch::Driver;
    if (AValue == "shm") return TPresentSwitch::SharedMemory;
    if (!AValue.empty()) {
        static std::once_flag vWarned;
        std::call_once(vWarned, [&] {
            std::fprintf(stderr, "MIREFALL_PRESENT=%.*s is neither \"driver\" nor \"shm\": the renderer chooses\n",
                         static_cast<int>(AValue.size()), AValue.data());
        });
    }
    return TPresentSwitch::Auto;
}

TPresentWay::TPresentWay(TPresentSwitch ASwitch, int32_t ALeast, int32_t AMost)
    : FSwitch(ASwitch),
      FChooser(ASwitch == TPresentSwitch::Auto
                   ? TPresentChooser()
                   : TPresentChooser(ASwitch == TPresentSwitch::Driver ? TPglPresentPath::DriverSwap
                                                                       : TPglPresentPath::SharedMemory)),
      FLeast(ALeast), FMost(std::max(ALeast, AMost))
{
}

bool TPresentWay::MayShareMemory(TPresentTarget& ATarget)
{
    if (FSwitch == TPresentSwitch::Driver || !ATarget.SharedMemoryOpen()) return false;
    if (FSwitch == TPresentSwitch::SharedMemory) return true;
    if (FInterval != 0) return false;
    if (!FSoftware) FSoftware = PglIsSoftwareRenderer(ATarget.RendererName());
    return *FSoftware;
}

bool TPresentWay::Swap(TPresentTarget& ATarget, bool ACurrent)
{
    const bool mayShare = ACurrent && MayShareMemory(ATarget);
    const double start = mayShare && !FChooser.Decided() ? ATarget.Now() : 0;
    const bool shared = mayShare && FChooser.Next() == TPglPresentPath::SharedMemory && ATarget.PresentShared();
    FPath = shared ? TPglPresentPath::SharedMemory : TPglPresentPath::DriverSwap;
    if (!shared && !ATarget.SwapByDriver()) return false;
    if (mayShare)
        FChooser.Shown(FPath, start);
    else
        FChooser.Interrupt();
    // The window's size is noted (a round trip) only when the next frame may go through shared memory.
    if (!shared) ATarget.DriverSwapped(mayShare && FChooser.Next() == TPglPresentPath::SharedMemory);
    return true;
}

void TPresentWay::SetInterval(int32_t AInterval)
{
    FInterval = AInterval;
}

int32_t TPresentWay::Interval(TPresentTarget& ATarget)
{
    return MayShareMemory(ATarget) ? 0 : std::clamp(FInterval, FLeast, FMost);
}

TPglPresentTrial TPresentWay::Trial() const
{
    return {.Decided = FChooser.Decided(),
            .Kept = FChooser.Decided() ? FChooser.Next() : TPglPresentPath::DriverSwap,
            .DriverSeconds = FChooser.Median(TPglPresentPath::DriverSwap),
            .SharedSeconds = FChooser.Median(TPglPresentPath::SharedMemory)};
}
