// Choosing how a window surface shows its frames, by measuring both ways on its first frames.
//
// Reading the back buffer into shared memory beats the driver's swap on some machines and loses on others (the
// read-back costs more from some configs, the server's copy competes for the cores), so the surface tries both:
// its frames take the driver's swap and shared memory by turns, two frames each, for a few rounds. A frame's time
// is the wall time from its swap to the next frame's swap, so what the way costs the server while the program
// draws on counts as well; only the second frame of two in a row by the same way is timed, so neither way pays
// for the other's last frame. Then the way with the lower median is kept for the surface's life; shared memory
// must win clearly, the driver's swap being the rule.
#pragma once

#include "PlatformGL.h"

#include <array>
#include <cstdint>
#include <optional>

class TPresentChooser {
public:
    // A trial of the two ways.
    TPresentChooser() = default;
    // Every frame by the one way.
    explicit TPresentChooser(TPglPresentPath AForced) : FDecided(true), FWinner(AForced) {}

    // The way the next frame is to take.
    TPglPresentPath Next() const;
    // A frame was shown by APath (the way it really took, which may differ from Next), its swap having started at
    // AStart seconds: the frame before it is timed now.
    void Shown(TPglPresentPath APath, double AStart);
    // A frame was shown while shared memory was out of the question (a swap interval, another current surface):
    // the frame before it is not timed, the next one starts a new pair.
    void Interrupt();

    bool Decided() const { return FDecided; }
    // The median time of a frame by the way in the trial, in seconds; 0 when none was timed.
    double Median(TPglPresentPath APath) const;

private:
    static constexpr int32_t cRounds = 5;

    struct TSamples {
        std::array<double, cRounds> Seconds{};
        int32_t Count = 0;
    };

    TSamples& SamplesOf(TPglPresentPath APath) { return APath == TPglPresentPath::DriverSwap ? FDriver : FShared; }
    const TSamples& SamplesOf(TPglPresentPath APath) const
    {
        return APath == TPglPresentPath::DriverSwap ? FDriver : FShared;
    }
    void Decide();

    bool FDecided = false;
    TPglPresentPath FWinner = TPglPresentPath::DriverSwap;
    int32_t FTrialFrames = 0;
    // The last two frames shown in a row (outermost first), and when the last one's swap started.
    std::optional<TPglPresentPath> FBeforeLast, FLast;
    double FLastStart = 0;
    TSamples FDriver, FShared;
};
