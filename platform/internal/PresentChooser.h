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
#include <string>
#include <string_view>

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

// The user's switch, MIREFALL_PRESENT: the renderer and the interval choose, or one way is forced.
enum class TPresentSwitch { Auto, Driver, SharedMemory };
// The switch a value of MIREFALL_PRESENT sets: "driver", "shm"; any other value leaves the choice (one that is not
// empty is told once on the standard error).
TPresentSwitch PresentSwitchOf(std::string_view AValue);

// What a window surface's way of showing frames asks of the window system.
class TPresentTarget {
public:
    virtual ~TPresentTarget() = default;
    // Whether the hand-over through shared memory may still be open (the server has it, the context allows it).
    virtual bool SharedMemoryOpen() const = 0;
    // Hands the current context's back buffer over through shared memory; false where it is refused this time (the
    // first frame of a surface and the first after a resize are, see ShmPresent.h).
    virtual bool PresentShared() = 0;
    // The driver's own swap; false when it fails.
    virtual bool SwapByDriver() = 0;
    // Told after each swap by the driver: with ANoteSize the next frame may go through shared memory.
    virtual void DriverSwapped(bool ANoteSize) = 0;
    // The renderer's name (GL_RENDERER), asked for once.
    virtual std::string RendererName() = 0;
    // Now, in seconds.
    virtual double Now() = 0;
};

// How one surface shows its frames (TPglPresentPath): by the driver's swap with the swap interval asked for, or,
// where the user's switch forces it or the frames are drawn in software with no interval, through shared memory
// as the chooser finds faster. The swap interval it reads back is the one the frames keep.
class TPresentWay {
public:
    // ALeast and AMost: the swap intervals the surface's config allows.
    TPresentWay(TPresentSwitch ASwitch, int32_t ALeast, int32_t AMost);

    // Whether the frames may go through shared memory, the chooser permitting.
    bool MayShareMemory(TPresentTarget& ATarget);
    // Shows a frame; ACurrent: the surface is the draw surface of the context current on this thread (shared
    // memory reads that context's back buffer). False when the driver's swap failed.
    bool Swap(TPresentTarget& ATarget, bool ACurrent);
    // The swap interval asked for (EGL starts at 1).
    void SetInterval(int32_t AInterval);
    // The interval the frames keep: 0 while they go through shared memory or may (the software renderer's swap
    // waits for nothing either), else the one asked for within the config's bounds.
    int32_t Interval(TPresentTarget& ATarget);

    // The way the last frame took; the driver's before the first.
    TPglPresentPath Path() const { return FPath; }
    TPglPresentTrial Trial() const;

private:
    TPresentSwitch FSwitch;
    TPresentChooser FChooser;
    int32_t FLeast, FMost;
    int32_t FInterval = 1;
    // Whether the renderer draws in software, known from the first question (a context must be current to name it).
    std::optional<bool> FSoftware;
    TPglPresentPath FPath = TPglPresentPath::DriverSwap;
};
