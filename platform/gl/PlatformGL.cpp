/*
 * Implements the OpenGL window-system layer on EGL around one lazily opened display per process.
 * On the first use, the OpenGL-capable RGB configs are read into two parallel vectors; the
 * choosing functions rank those by penalty and hand out configs by EGL config id. Contexts and
 * surfaces are heap records passed around as opaque pointers. Surfaces are also registered in a
 * map by EGL handle, so that the swap-interval calls can find this thread's current draw surface.
 * Failures store an EGL error code per thread through Fail before returning false, null or 0. For
 * window surfaces, PglSetNativeDisplay has to run before the first call that opens the display.
 */
#include "PlatformGL.h"

#include "ExtensionNames.h"
#include "PresentChooser.h"
#include "ShmPresent.h"
#include "SysUtils.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

// ---------------------------------------------------------------------------------------------------------
// Errors

static thread_local int32_t vLastError = EGL_SUCCESS;

// Always returns false, so boolean functions can write "return Fail(code)". Functions that return
// pointers or counts call it and then return their own value. The code is recorded for the calling
// thread only.
static bool Fail(int32_t AError)
{
    vLastError = AError;
    return false;
}

// Must come straight after the failing EGL call, since any later EGL call on this thread replaces
// the error that eglGetError reports.
static bool FailWithEglError()
{
    return Fail(eglGetError());
}

int32_t PglLastError()
{
    // Successful calls never reset it, so it reports the last failure on this thread, which may be
    // older than the last call.
    return vLastError;
}

std::string PglErrorText(int32_t AError)
{
    // The EGL error codes run consecutively from EGL_SUCCESS to EGL_CONTEXT_LOST in this order, so
    // the offset from EGL_SUCCESS indexes the table.
    static const char* const cNames[] = {
        "EGL_SUCCESS",           "EGL_NOT_INITIALIZED",  "EGL_BAD_ACCESS",        "EGL_BAD_ALLOC",
        "EGL_BAD_ATTRIBUTE",     "EGL_BAD_CONFIG",       "EGL_BAD_CONTEXT",       "EGL_BAD_CURRENT_SURFACE",
        "EGL_BAD_DISPLAY",       "EGL_BAD_MATCH",        "EGL_BAD_NATIVE_PIXMAP", "EGL_BAD_NATIVE_WINDOW",
        "EGL_BAD_PARAMETER",     "EGL_BAD_SURFACE",      "EGL_CONTEXT_LOST"};
    if (AError >= EGL_SUCCESS && AError <= EGL_CONTEXT_LOST) return cNames[AError - EGL_SUCCESS];
    // Codes outside that range fall back to their hexadecimal text.
    return "EGL error " + IntToHex(AError, 4);
}

// ---------------------------------------------------------------------------------------------------------
// The display and its configs

namespace {

// A config of the display; what ranking needs of it sits at the same index in vConfigFacts.
struct TConfigRec {
    // The EGL handle, used only inside this file for EGL calls.
    EGLConfig Config;
    // EGL_CONFIG_ID, the value handed out as TPglConfig, so callers never hold EGL handles.
    int32_t Id;
};

} // namespace

static std::mutex vDisplayLock;
static Display* vNativeDisplay = nullptr;
static EGLDisplay vDisplay = EGL_NO_DISPLAY;
// Limits opening to one attempt per connection; PglSetNativeDisplay clears it while no display is
// open.
static bool vDisplayTried = false;
// Keeps the failed attempt's error, so every later TheDisplay call can report it again without
// retrying.
static int32_t vDisplayError = EGL_SUCCESS;
// Written once, under the lock, before vDisplay is published.
static std::vector<TConfigRec> vConfigs;
// Same length and order as vConfigs. PglRankConfigs returns indexes into this vector, and those
// indexes are used unchanged on vConfigs.
static std::vector<TPglConfigFacts> vConfigFacts;

// Uses the count-then-fill pair of eglGetConfigs calls. If either call fails, both vectors stay
// empty; the display still opens, and every later choice fails with EGL_BAD_MATCH.
static void ReadConfigs(EGLDisplay ADisplay)
{
    EGLint count = 0;
    if (!eglGetConfigs(ADisplay, nullptr, 0, &count) || count <= 0) return;
    std::vector<EGLConfig> configs(count);
    // The second call rewrites count with the number actually returned, which then bounds the
    // loop.
    if (!eglGetConfigs(ADisplay, configs.data(), count, &count)) return;
    for (EGLint i = 0; i < count; ++i) {
        // A failed query reads as 0. For example, EGL_COLOR_COMPONENT_TYPE_EXT on a driver without
        // that extension gives 0, so Float stays false.
        auto attrib = [&](EGLint AName) {
            EGLint value = 0;
            return eglGetConfigAttrib(ADisplay, configs[i], AName, &value) ? value : 0;
        };
        // Only configs OpenGL can render to, in the pixel layout RGBA.
        if (!(attrib(EGL_RENDERABLE_TYPE) & EGL_OPENGL_BIT) || attrib(EGL_COLOR_BUFFER_TYPE) != EGL_RGB_BUFFER ||
            attrib(EGL_CONFIG_CAVEAT) == EGL_NON_CONFORMANT_CONFIG)
            continue;
        // Both vectors are pushed together, right after the filter, which keeps their indexes
        // aligned.
        vConfigs.push_back({configs[i], attrib(EGL_CONFIG_ID)});
        // Samples count only when the config has sample buffers, so a config that reports samples
        // without sample buffers ranks as single-sampled.
        vConfigFacts.push_back({.Red = attrib(EGL_RED_SIZE),
                                .Green = attrib(EGL_GREEN_SIZE),
                                .Blue = attrib(EGL_BLUE_SIZE),
                                .Alpha = attrib(EGL_ALPHA_SIZE),
                                .Depth = attrib(EGL_DEPTH_SIZE),
                                .Stencil = attrib(EGL_STENCIL_SIZE),
                                .Samples = attrib(EGL_SAMPLE_BUFFERS) > 0 ? attrib(EGL_SAMPLES) : 0,
                                .Window = (attrib(EGL_SURFACE_TYPE) & EGL_WINDOW_BIT) != 0,
                                .Pbuffer = (attrib(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT) != 0,
                                .Slow = attrib(EGL_CONFIG_CAVEAT) == EGL_SLOW_CONFIG,
                                .Float = attrib(EGL_COLOR_COMPONENT_TYPE_EXT) == EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT});
    }
}

// The process's display, opened on first use; never terminated (unloading the driver under the address
// sanitizer leaves leak reports behind, and other threads may still use it).
static EGLDisplay TheDisplay()
{
    // The lock is held through the whole open, so concurrent first calls wait for the one attempt
    // instead of opening twice.
    std::lock_guard<std::mutex> lock(vDisplayLock);
    if (!vDisplayTried) {
        vDisplayTried = true;
        // The X11 platform is used when a connection was handed in; otherwise Mesa's surfaceless
        // platform on the default display.
        const EGLDisplay display =
            vNativeDisplay ? eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, vNativeDisplay, nullptr)
                           : eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr)) {
            // The configs are read before vDisplay is set, so any call that sees an open display
            // also sees the complete config vectors.
            ReadConfigs(display);
            vDisplay = display;
        } else {
            // This is the error of whichever of eglGetPlatformDisplay or eglInitialize failed.
            vDisplayError = eglGetError();
        }
    }
    // Reported again on every call, because the last error is per thread and the failed attempt
    // may have run on another thread.
    if (vDisplay == EGL_NO_DISPLAY) Fail(vDisplayError);
    return vDisplay;
}

void* PglOpenNativeDisplay()
{
    static std::once_flag vThreadsInitialised;
    // call_once makes XInitThreads run a single time, before the first connection this function
    // opens. XOpenDisplay returns null when no server can be reached.
    std::call_once(vThreadsInitialised, [] { XInitThreads(); });
    return XOpenDisplay(nullptr);
}

void PglSetNativeDisplay(void* ANativeDisplay)
{
    std::lock_guard<std::mutex> lock(vDisplayLock);
    // Handing in the same connection again is accepted; only a different one is refused once the
    // display is open.
    if (vDisplay != EGL_NO_DISPLAY && vNativeDisplay != ANativeDisplay)
        throw Exception("The OpenGL display is already open on another connection");
    vNativeDisplay = static_cast<Display*>(ANativeDisplay);
    if (vDisplay == EGL_NO_DISPLAY) vDisplayTried = false; // a failed attempt may succeed on the new connection
}

bool PglHasNativeDisplay()
{
    // Opens the display first if needed. PglSetNativeDisplay refuses to change the connection once
    // a display is open, so a non-null connection here means the display was opened on the X11
    // platform.
    return TheDisplay() != EGL_NO_DISPLAY && vNativeDisplay;
}

// The index of the config in vConfigs, -1 when the display has no such config.
static int32_t FindConfig(TPglConfig AConfig)
{
    // A linear search over ids. An id that EGL knows but ReadConfigs filtered out also gives -1.
    if (TheDisplay() == EGL_NO_DISPLAY) return -1;
    for (size_t i = 0; i < vConfigs.size(); ++i)
        if (vConfigs[i].Id == AConfig) return static_cast<int32_t>(i);
    return -1;
}

// ---------------------------------------------------------------------------------------------------------
// Choosing configs

namespace {

// A pixel-format attribute list, read.
struct TPixelRequest {
    // Stereo, ColorIndex and Bitmap can never be met by any config here, so asking for them
    // empties PglChooseConfigs' result.
    bool Window = false, Pbuffer = false, Bitmap = false, Stereo = false, ColorIndex = false;
    bool FullAcceleration = false, RequireFloat = false, PreferFloat = false;
    int32_t ColorBits = 0, AlphaBits = 0, DepthBits = 0, StencilBits = 0, ColorSamples = 0;
    // Samples 0 sets no minimum.
    int32_t SampleBuffers = -1, Samples = 0; // -1: not asked

    explicit TPixelRequest(const int32_t* AAttribs)
    {
        // Reads pairs up to a zero attribute, and a later pair for the same attribute overrides an
        // earlier one. A null list leaves every default, which every config satisfies.
        for (const int32_t* p = AAttribs; p && p[0] != 0; p += 2) {
            const int32_t value = p[1];
            switch (p[0]) {
            case WGL_DRAW_TO_WINDOW_ARB: Window = value != 0; break;
            case WGL_DRAW_TO_PBUFFER_ARB: Pbuffer = value != 0; break;
            case WGL_DRAW_TO_BITMAP_ARB: Bitmap = value != 0; break;
            case WGL_STEREO_ARB: Stereo = value != 0; break;
            case WGL_ACCELERATION_ARB: FullAcceleration = value == WGL_FULL_ACCELERATION_ARB; break;
            case WGL_PIXEL_TYPE_ARB:
                ColorIndex = value == WGL_TYPE_COLORINDEX_ARB;
                // A float pixel type both requires float and makes it preferred.
                RequireFloat = value == WGL_TYPE_RGBA_FLOAT_ATI;
                PreferFloat = PreferFloat || RequireFloat;
                break;
            // This sets the preference either way, so a later 0 drops a preference that a float
            // pixel type set (the requirement stays).
            case WGL_FLOAT_COMPONENTS_NV: PreferFloat = value != 0; break;
            case WGL_COLOR_BITS_ARB: ColorBits = value; break;
            case WGL_ALPHA_BITS_ARB: AlphaBits = value; break;
            case WGL_DEPTH_BITS_ARB: DepthBits = value; break;
            case WGL_STENCIL_BITS_ARB: StencilBits = value; break;
            case WGL_SAMPLE_BUFFERS_ARB: SampleBuffers = value; break;
            case WGL_SAMPLES_ARB: Samples = value; break;
            case WGL_COLOR_SAMPLES_NV: ColorSamples = value; break;
            default: break; // double buffering is the surface's; accumulation and auxiliary buffers do not exist
            }
        }
    }

    // Samples asked together with zero sample buffers count as none; for example, {SAMPLE_BUFFERS
    // 0, SAMPLES 4} wants 0.
    int32_t WantedSamples() const { return SampleBuffers == 0 ? 0 : Samples; }

    bool SurfaceKindMet(const TPglConfigFacts& AConfig) const
    {
        return (!Window || AConfig.Window) && (!Pbuffer || AConfig.Pbuffer) && !Bitmap;
    }

    bool Satisfies(const TPglConfigFacts& AConfig) const
    {
        // When sample buffers are asked, the config must be multisampled exactly when the count is
        // positive: 0 rules out multisampled configs and 1 rules out single-sampled ones. Colour
        // bits are never checked here; they only rank.
        const bool sampleBuffersMet = SampleBuffers < 0 || (SampleBuffers > 0) == (AConfig.Samples > 0);
        return SurfaceKindMet(AConfig) && !Stereo && !ColorIndex && ColorSamples <= 0 && sampleBuffersMet &&
               (!FullAcceleration || !AConfig.Slow) && (!RequireFloat || AConfig.Float) &&
               AConfig.Alpha >= AlphaBits && AConfig.Depth >= DepthBits && AConfig.Stencil >= StencilBits &&
               AConfig.Samples >= WantedSamples();
    }

    // Lower is closer. Missing bits cost ten times extra bits, a buffer missing altogether more than any
    // difference in size; unasked samples cost, since they slow every frame.
    int32_t Penalty(const TPglConfigFacts& AConfig) const
    {
        int32_t penalty = 0;
        if (ColorBits > 0) {
            penalty += BitsPenalty(AConfig.Red + AConfig.Green + AConfig.Blue + AConfig.Alpha, ColorBits);
            // Between layouts of one size, the one with channels nearest an even share wins (8-8-8-8 over
            // 10-10-10-2 for 32 bits).
            const int32_t share = ColorBits >= 32 || AlphaBits > 0 ? ColorBits / 4 : ColorBits / 3;
            // Worked example: for 32 colour bits, share is 8, so 8-8-8-8 adds 0 and 10-10-10-2
            // adds 2+2+2=6. A 24-bit request without alpha also gets share 24/3=8.
            penalty += std::abs(AConfig.Red - share) + std::abs(AConfig.Green - share) + std::abs(AConfig.Blue - share);
        }
        // Extra alpha bits are part of the colour bits, and cost there.
        if (AConfig.Alpha < AlphaBits) penalty += BitsPenalty(AConfig.Alpha, AlphaBits);
        penalty += BitsPenalty(AConfig.Depth, DepthBits) + BitsPenalty(AConfig.Stencil, StencilBits);
        const int32_t samples = WantedSamples();
        // Extra samples cost 20 each, so wanting 4 and having 8 adds 80. Having 2 adds 10*2=20,
        // and having none adds 1000.
        penalty += AConfig.Samples >= samples ? 20 * (AConfig.Samples - samples) : BitsPenalty(AConfig.Samples, samples);
        // A mismatch costs 100 either way, so a float config also ranks lower when float was not
        // preferred.
        if (AConfig.Float != PreferFloat) penalty += 100;
        if (AConfig.Slow) penalty += 50;
        return penalty;
    }

    static int32_t BitsPenalty(int32_t AHave, int32_t AWant)
    {
        // For example, want 24: have 32 gives 8, have 16 gives 80, and have 0 gives 1000. A want
        // of 0 never costs anything.
        if (AHave >= AWant) return AHave - AWant;
        return AHave == 0 ? 1000 : 10 * (AWant - AHave);
    }
};

} // namespace

std::vector<int32_t> PglRankConfigs(const int32_t* AAttribs, const std::vector<TPglConfigFacts>& AConfigs,
                                    bool AClosest)
{
    const TPixelRequest request(AAttribs);
    // Computed once. In closest mode, when no config can draw to the asked kind, every config
    // takes part instead of none.
    const bool anyOfKind = std::any_of(AConfigs.begin(), AConfigs.end(),
                                       [&](const TPglConfigFacts& c) { return request.SurfaceKindMet(c); });
    std::vector<std::pair<int32_t, int32_t>> ranked; // penalty, index
    for (size_t i = 0; i < AConfigs.size(); ++i) {
        const TPglConfigFacts& config = AConfigs[i];
        // Closest mode skips Satisfies entirely, so minimums and impossible requests only add
        // penalty there.
        if (AClosest ? !anyOfKind || request.SurfaceKindMet(config) : request.Satisfies(config))
            ranked.emplace_back(request.Penalty(config), static_cast<int32_t>(i));
    }
    // The stable sort keeps equal penalties in the order of AConfigs, which for the display is
    // EGL's config order.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> result;
    for (const auto& entry : ranked) result.push_back(entry.second);
    return result;
}

int32_t PglChooseConfigs(const int32_t* AAttribs, TPglConfig* AConfigs, int32_t AMax)
{
    // TheDisplay must run first, since it fills vConfigFacts and vConfigs on first use.
    const auto ranked =
        TheDisplay() == EGL_NO_DISPLAY ? std::vector<int32_t>() : PglRankConfigs(AAttribs, vConfigFacts, false);
    // Matches beyond AMax are dropped. A negative AMax makes count negative, so the loop writes
    // nothing and the max returns 0.
    const int32_t count = std::min<int32_t>(AMax, static_cast<int32_t>(ranked.size()));
    for (int32_t i = 0; i < count; ++i) AConfigs[i] = vConfigs[ranked[i]].Id;
    // Fails only when nothing satisfies the request, not when AMax cut the result short.
    if (ranked.empty()) Fail(EGL_BAD_MATCH);
    return std::max(count, 0);
}

TPglConfig PglChooseClosestConfig(const int32_t* AAttribs)
{
    // No new Fail is needed: TheDisplay has already set this thread's error.
    if (TheDisplay() == EGL_NO_DISPLAY) return 0;
    const auto ranked = PglRankConfigs(AAttribs, vConfigFacts, true);
    if (ranked.empty()) {
        Fail(EGL_BAD_MATCH);
        return 0;
    }
    // The ranking is empty only when the display has no configs, because closest mode falls back
    // to every config when none is of the asked kind.
    return vConfigs[ranked.front()].Id;
}

int32_t PglConfigAttrib(TPglConfig AConfig, int32_t AAttrib)
{
    const int32_t index = FindConfig(AConfig);
    if (index < 0) return 0;
    // The index is valid here because FindConfig searched vConfigs, which has the same length.
    const TPglConfigFacts* config = &vConfigFacts[index];
    switch (AAttrib) {
    case WGL_DRAW_TO_WINDOW_ARB:
    // Double buffering belongs to the surface, so any config that can draw to windows reports it.
    case WGL_DOUBLE_BUFFER_ARB: return config->Window ? 1 : 0;
    case WGL_DRAW_TO_PBUFFER_ARB: return config->Pbuffer ? 1 : 0;
    // ReadConfigs kept only configs with the OpenGL bit, so every known config supports OpenGL.
    case WGL_SUPPORT_OPENGL_ARB: return 1;
    // Only the slow caveat is mapped; generic acceleration is never reported.
    case WGL_ACCELERATION_ARB: return config->Slow ? WGL_NO_ACCELERATION_ARB : WGL_FULL_ACCELERATION_ARB;
    case WGL_PIXEL_TYPE_ARB: return config->Float ? WGL_TYPE_RGBA_FLOAT_ATI : WGL_TYPE_RGBA_ARB;
    case WGL_FLOAT_COMPONENTS_NV: return config->Float ? 1 : 0;
    case WGL_COLOR_BITS_ARB: return config->Red + config->Green + config->Blue + config->Alpha;
    case WGL_ALPHA_BITS_ARB: return config->Alpha;
    case WGL_DEPTH_BITS_ARB: return config->Depth;
    case WGL_STENCIL_BITS_ARB: return config->Stencil;
    case WGL_SAMPLE_BUFFERS_ARB: return config->Samples > 0 ? 1 : 0;
    case WGL_SAMPLES_ARB:
    case WGL_COLOR_SAMPLES_NV: return config->Samples;
    // Everything else, such as stereo, accumulation or auxiliary bits, reads as 0.
    default: return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Contexts and surfaces

struct TPglContextRec {
    EGLContext Context;
    // Equal for a context and every context made sharing with it, directly or through a chain of
    // shares.
    int64_t Group; // contexts made sharing with another join its group
};

// A surface of the process's display. Its way of showing frames asks the window system through it.
struct TPglSurfaceRec final : TPresentTarget {
    // AConfig's swap intervals bound the way's.
    TPglSurfaceRec(EGLSurface ASurface, EGLConfig AConfig, TPresentSwitch ASwitch);

    // Only double-buffered window surfaces get a Presenter, so p-buffers and single-buffered
    // windows always report false.
    bool SharedMemoryOpen() const override { return Presenter && Presenter->MayPresent(); }
    bool PresentShared() override { return Presenter->Present(); }
    bool SwapByDriver() override { return eglSwapBuffers(TheDisplay(), Surface); }
    void DriverSwapped(bool ANoteSize) override
    {
        if (Presenter) Presenter->DriverSwapped(ANoteSize);
    }
    std::string RendererName() override { return PglRendererName(); }
    // Seconds from the steady clock as a double; its monotonic time is what timing the two paths
    // compares.
    double Now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    EGLSurface Surface;
    // Double-buffered window surfaces may show their frames through shared memory (TPglPresentPath).
    std::unique_ptr<TShmPresenter> Presenter{};
    // Built at construction from the config's swap-interval bounds and the switch in effect then.
    TPresentWay Way;
};

// EGL's bound API is per thread; every context here is an OpenGL one.
static void BindOpenGLApi()
{
    static thread_local bool vBound = false;
    // A failed bind leaves vBound false, so the next call on this thread tries again.
    if (!vBound) vBound = eglBindAPI(EGL_OPENGL_API);
}

static EGLConfig NativeConfig(TPglConfig AConfig)
{
    // Config 0 maps to EGL_NO_CONFIG_KHR for a config-less context, and an unknown id maps to
    // null; callers tell the two apart by checking AConfig against 0.
    if (AConfig == 0) return EGL_NO_CONFIG_KHR;
    const int32_t index = FindConfig(AConfig);
    return index >= 0 ? vConfigs[index].Config : nullptr;
}

TPglContext PglCreateContext(TPglConfig AConfig, TPglContext AShare, const int32_t* AAttribs)
{
    const EGLDisplay display = TheDisplay();
    if (display == EGL_NO_DISPLAY) return nullptr;
    const EGLConfig config = NativeConfig(AConfig);
    if (AConfig != 0 && !config) {
        Fail(EGL_BAD_CONFIG);
        return nullptr;
    }
    int32_t major = 0, minor = 0, flags = 0, profile = 0, layer = 0;
    // Any attribute not listed fails the whole call, rather than being ignored.
    for (const int32_t* p = AAttribs; p && p[0] != 0; p += 2) {
        switch (p[0]) {
        case WGL_CONTEXT_MAJOR_VERSION_ARB: major = p[1]; break;
        case WGL_CONTEXT_MINOR_VERSION_ARB: minor = p[1]; break;
        case WGL_CONTEXT_FLAGS_ARB: flags |= p[1]; break; // flags given twice add up
        case WGL_CONTEXT_PROFILE_MASK_ARB: profile = p[1]; break;
        case WGL_CONTEXT_LAYER_PLANE_ARB: layer = p[1]; break;
        default:
            Fail(EGL_BAD_ATTRIBUTE);
            return nullptr;
        }
    }
    // No layer planes and no OpenGL ES here.
    if (layer != 0 || (flags & WGL_CONTEXT_ES2_PROFILE_BIT_EXT)) {
        Fail(EGL_BAD_ATTRIBUTE);
        return nullptr;
    }
    const bool forward = (flags & WGL_CONTEXT_FORWARD_COMPATIBLE_BIT_ARB) != 0;
    // The forward-compatible flag implies the core profile here, whatever the profile mask says.
    const bool core = forward || (profile & WGL_CONTEXT_CORE_PROFILE_BIT_ARB);
    std::vector<EGLint> attribs = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   core ? EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT
                                        : EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT};
    // The minor version is sent only with a major one. For example, {MAJOR 3, MINOR 3, PROFILE
    // core} becomes {PROFILE_MASK, CORE, MAJOR_VERSION, 3, MINOR_VERSION, 3, NONE}.
    if (major > 0) attribs.insert(attribs.end(), {EGL_CONTEXT_MAJOR_VERSION, major, EGL_CONTEXT_MINOR_VERSION, minor});
    if (flags & WGL_CONTEXT_DEBUG_BIT_ARB) attribs.insert(attribs.end(), {EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE});
    if (forward) attribs.insert(attribs.end(), {EGL_CONTEXT_OPENGL_FORWARD_COMPATIBLE, EGL_TRUE});
    attribs.push_back(EGL_NONE);

    // eglCreateContext makes a context for the API bound on the calling thread, so the bind has to
    // come first.
    BindOpenGLApi();
    const EGLContext context =
        eglCreateContext(display, config, AShare ? AShare->Context : EGL_NO_CONTEXT, attribs.data());
    if (context == EGL_NO_CONTEXT) {
        FailWithEglError();
        return nullptr;
    }
    // Atomic because threads may create contexts at once; the first group is 1.
    static std::atomic<int64_t> vGroups{0};
    // The caller owns the record until PglDestroyContext deletes it.
    return new TPglContextRec{context, AShare ? AShare->Group : ++vGroups};
}

bool PglDestroyContext(TPglContext AContext)
{
    if (!AContext) return Fail(EGL_BAD_CONTEXT);
    const bool done = eglDestroyContext(TheDisplay(), AContext->Context);
    if (!done) FailWithEglError();
    // The record is deleted even when EGL refuses, so the handle must not be used after this call
    // in any case.
    delete AContext;
    return done;
}

bool PglShareLists(TPglContext A, TPglContext B)
{
    // Null on either side gives false.
    return A && B && A->Group == B->Group;
}

// ---------------------------------------------------------------------------------------------------------
// The renderer and the way frames are shown

bool PglIsSoftwareRenderer(std::string_view ARenderer)
{
    // A substring search, so a renderer name that contains one of these words anywhere counts as
    // software.
    for (const char* software : {"llvmpipe", "softpipe", "swrast"})
        if (ARenderer.find(software) != std::string_view::npos) return true;
    return false;
}

// GL_RENDERER of the context current on this thread, or of one made for the question.
static std::string ReadRendererName()
{
    using TGetString = const unsigned char* (*)(unsigned);
    // glGetString is looked up through EGL. When the lookup fails, read gives an empty name
    // instead of calling through null.
    const auto getString = reinterpret_cast<TGetString>(eglGetProcAddress("glGetString"));
    constexpr unsigned cRenderer = 0x1F01; // GL_RENDERER
    const auto read = [&] {
        const unsigned char* name = getString ? getString(cRenderer) : nullptr;
        return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
    };
    BindOpenGLApi();
    // A context current on this thread is used as it is, whatever display or surface it was made
    // on.
    if (eglGetCurrentContext() != EGL_NO_CONTEXT) return read();
    const EGLDisplay display = TheDisplay();
    if (display == EGL_NO_DISPLAY) return std::string();
    // A config-less context made current without a surface. If that fails, the name stays empty.
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, nullptr);
    if (context == EGL_NO_CONTEXT) return std::string();
    std::string name;
    if (eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        name = read();
        // Reached only when no context was current on this thread, so releasing here restores the
        // thread's earlier state.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return name;
}

std::string PglRendererName()
{
    static std::mutex vLock;
    static std::string vName; // all contexts of the one display have the same driver
    std::lock_guard<std::mutex> lock(vLock);
    // An empty result is not cached, so later calls try again, for example once a context has
    // become current.
    if (vName.empty()) vName = ReadRendererName();
    return vName;
}

static std::mutex vTestSwitchLock;
static std::optional<std::string> vTestSwitch;

void PglSetPresentTestSwitch(const char* ASwitch)
{
    std::lock_guard<std::mutex> lock(vTestSwitchLock);
    // Null restores the environment's value for surfaces made afterwards.
    vTestSwitch = ASwitch ? std::optional<std::string>(ASwitch) : std::nullopt;
}

// The switch of a surface made now: the test's, else MIREFALL_PRESENT's.
static TPresentSwitch PresentSwitch()
{
    std::lock_guard<std::mutex> lock(vTestSwitchLock);
    const char* environment = std::getenv("MIREFALL_PRESENT");
    // A test switch wins even when it is an empty string. The environment is read again on every
    // call.
    return PresentSwitchOf(vTestSwitch ? *vTestSwitch : environment ? environment : "");
}

TPglPresentPath PglPresentPathOf(TPglSurface ASurface)
{
    return ASurface ? ASurface->Way.Path() : TPglPresentPath::DriverSwap;
}

TPglPresentTrial PglPresentTrialOf(TPglSurface ASurface)
{
    return ASurface ? ASurface->Way.Trial() : TPglPresentTrial{};
}

// The process's surfaces by their EGL handle, for the calls that act on the current one.
static std::mutex vSurfacesLock;
// The pointers are not owned here: the caller owns each record until PglDestroySurface erases its
// entry and deletes it.
static std::map<EGLSurface, TPglSurfaceRec*> vSurfaces;

static TPglSurface Register(TPglSurface ASurface)
{
    std::lock_guard<std::mutex> lock(vSurfacesLock);
    // A second record with the same EGL handle replaces the first in the map.
    vSurfaces[ASurface->Surface] = ASurface;
    return ASurface;
}

static TPglSurface CurrentSurface()
{
    // Surfaces not made through this file are not in the map, so calls on them see null.
    const EGLSurface surface = eglGetCurrentSurface(EGL_DRAW);
    std::lock_guard<std::mutex> lock(vSurfacesLock);
    const auto found = vSurfaces.find(surface);
    return found == vSurfaces.end() ? nullptr : found->second;
}

// The swap intervals the config allows, for the surface's way.
static TPresentWay WayOf(EGLConfig AConfig, TPresentSwitch ASwitch)
{
    // These defaults stand until the queries below read the config's bounds.
    EGLint least = 0, most = 1;
    eglGetConfigAttrib(TheDisplay(), AConfig, EGL_MIN_SWAP_INTERVAL, &least);
    eglGetConfigAttrib(TheDisplay(), AConfig, EGL_MAX_SWAP_INTERVAL, &most);
    return TPresentWay(ASwitch, least, most);
}

// Only the way is set up here; PglCreateWindowSurface attaches the Presenter afterwards, for
// double-buffered windows.
TPglSurfaceRec::TPglSurfaceRec(EGLSurface ASurface, EGLConfig AConfig, TPresentSwitch ASwitch)
    : Surface(ASurface), Way(WayOf(AConfig, ASwitch))
{
}

// ---------------------------------------------------------------------------------------------------------
// Surfaces

TPglSurface PglCreatePbuffer(TPglConfig AConfig, int32_t AWidth, int32_t AHeight)
{
    // Unlike contexts, a surface needs a config, so 0 is refused here.
    const EGLConfig config = AConfig != 0 ? NativeConfig(AConfig) : nullptr;
    if (!config) {
        Fail(EGL_BAD_CONFIG);
        return nullptr;
    }
    const EGLint attribs[] = {EGL_WIDTH, AWidth, EGL_HEIGHT, AHeight, EGL_NONE};
    const EGLSurface surface = eglCreatePbufferSurface(TheDisplay(), config, attribs);
    if (surface == EGL_NO_SURFACE) {
        FailWithEglError();
        return nullptr;
    }
    // P-buffers take the Auto switch instead of the environment's and get no Presenter.
    return Register(new TPglSurfaceRec(surface, config, TPresentSwitch::Auto));
}

TPglSurface PglCreateWindowSurface(TPglConfig AConfig, TPglNativeWindow AWindow, bool ADoubleBuffered)
{
    const EGLConfig config = AConfig != 0 ? NativeConfig(AConfig) : nullptr;
    if (!config) {
        Fail(EGL_BAD_CONFIG);
        return nullptr;
    }
    // Window surfaces need the X11 platform; PglHasNativeDisplay also opens the display if no
    // earlier call has.
    if (!PglHasNativeDisplay() || AWindow == 0) {
        Fail(EGL_BAD_NATIVE_WINDOW);
        return nullptr;
    }
    const EGLAttrib attribs[] = {EGL_RENDER_BUFFER, ADoubleBuffered ? EGL_BACK_BUFFER : EGL_SINGLE_BUFFER, EGL_NONE};
    // A local copy, because the X11 platform takes a pointer to the Window rather than its value.
    Window window = AWindow;
    const EGLSurface surface = eglCreatePlatformWindowSurface(TheDisplay(), config, &window, attribs);
    if (surface == EGL_NO_SURFACE) {
        FailWithEglError();
        return nullptr;
    }
    // Snapshots read the back buffer after the swap that showed it.
    EGLint surfaceType = 0;
    eglGetConfigAttrib(TheDisplay(), config, EGL_SURFACE_TYPE, &surfaceType);
    // Preservation is asked for only where the config allows it; otherwise the driver's default
    // swap behaviour stays.
    if (ADoubleBuffered && (surfaceType & EGL_SWAP_BEHAVIOR_PRESERVED_BIT))
        eglSurfaceAttrib(TheDisplay(), surface, EGL_SWAP_BEHAVIOR, EGL_BUFFER_PRESERVED);
    // The switch is read now, so changing the test switch later does not affect this surface.
    auto* record = new TPglSurfaceRec(surface, config, PresentSwitch());
    // The presenter uses the same X connection as the display. Single-buffered windows get none.
    if (ADoubleBuffered) record->Presenter = std::make_unique<TShmPresenter>(vNativeDisplay, AWindow);
    return Register(record);
}

bool PglDestroySurface(TPglSurface ASurface)
{
    if (!ASurface) return Fail(EGL_BAD_SURFACE);
    // The shared-memory presenter goes first, before the EGL surface it works with.
    ASurface->Presenter.reset();
    const bool done = eglDestroySurface(TheDisplay(), ASurface->Surface);
    if (!done) FailWithEglError();
    {
        std::lock_guard<std::mutex> lock(vSurfacesLock);
        // The map entry is removed and the record deleted even when EGL refuses, so the handle is
        // dead after this call.
        vSurfaces.erase(ASurface->Surface);
    }
    delete ASurface;
    return done;
}

bool PglMakeCurrent(TPglSurface ASurface, TPglContext AContext)
{
    const EGLDisplay display = TheDisplay();
    if (display == EGL_NO_DISPLAY) return false;
    BindOpenGLApi();
    const EGLSurface surface = ASurface ? ASurface->Surface : EGL_NO_SURFACE;
    // The one surface serves as both draw and read surface.
    if (!eglMakeCurrent(display, surface, surface, AContext ? AContext->Context : EGL_NO_CONTEXT))
        return FailWithEglError();
    // A frame begins: the window's size its present checks is asked for now.
    if (ASurface && AContext && ASurface->Way.MayShareMemory(*ASurface)) ASurface->Presenter->AskSize();
    return true;
}

bool PglReleaseCurrent()
{
    // Still fails when the display cannot be opened.
    return PglMakeCurrent(nullptr, nullptr);
}

bool PglSwapBuffers(TPglSurface ASurface)
{
    if (!ASurface) return Fail(EGL_BAD_SURFACE);
    // The way is told whether this surface is the calling thread's current draw surface.
    if (!ASurface->Way.Swap(*ASurface, eglGetCurrentSurface(EGL_DRAW) == ASurface->Surface)) return FailWithEglError();
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// The current context's window system

bool PglSwapInterval(int32_t AInterval)
{
    // Uses the current display, so nothing is opened here.
    const EGLDisplay display = eglGetCurrentDisplay();
    const TPglSurface surface = CurrentSurface();
    if (display == EGL_NO_DISPLAY || !surface) return Fail(EGL_BAD_SURFACE);
    // The way records the interval only after EGL has accepted it.
    if (!eglSwapInterval(display, AInterval)) return FailWithEglError();
    surface->Way.SetInterval(AInterval);
    return true;
}

int32_t PglGetSwapInterval()
{
    const TPglSurface surface = CurrentSurface();
    // Answers 1, EGL's starting interval, when nothing is current or the current surface was not
    // made here.
    return surface ? surface->Way.Interval(*surface) : 1;
}

// Configs chosen by attributes and swap intervals always; p-buffers and multisampling when some config has
// them; contexts made with attributes (a version and a profile) from EGL 1.5 or its extension on.
std::string PglCurrentWindowSystemExtensions()
{
    const EGLDisplay display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY) return std::string();
    std::string list = "WGL_ARB_pixel_format WGL_EXT_swap_control ";
    EGLint count = 0;
    // Reads the current display's full config list, not the filtered vectors, so a config OpenGL
    // cannot use still counts. A failed count leaves count at 0 and the loop empty.
    eglGetConfigs(display, nullptr, 0, &count);
    std::vector<EGLConfig> configs(std::max<EGLint>(count, 0));
    // If the second call fails, count is reset so the loop reads nothing.
    if (!configs.empty() && !eglGetConfigs(display, configs.data(), count, &count)) count = 0;
    bool pbuffer = false, multisample = false;
    for (EGLint i = 0; i < count; ++i) {
        EGLint surfaceType = 0, samples = 0;
        eglGetConfigAttrib(display, configs[i], EGL_SURFACE_TYPE, &surfaceType);
        eglGetConfigAttrib(display, configs[i], EGL_SAMPLES, &samples);
        pbuffer = pbuffer || (surfaceType & EGL_PBUFFER_BIT) != 0;
        multisample = multisample || samples > 0;
    }
    if (pbuffer) list += "WGL_ARB_pbuffer ";
    if (multisample) list += "WGL_ARB_multisample ";
    int major = 0, minor = 0;
    const char* version = eglQueryString(display, EGL_VERSION);
    // For example, "1.5 …" parses to 1 and 5 and counts, as does any 2.x; an unparsable string
    // does not.
    const bool version15 = version && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
                           (major > 1 || (major == 1 && minor >= 5));
    if (version15 || HasExtensionName(eglQueryString(display, EGL_EXTENSIONS), "EGL_KHR_create_context"))
        list += "WGL_ARB_create_context WGL_ARB_create_context_profile ";
    return list;
}

// ---------------------------------------------------------------------------------------------------------
// Window-destroy tracking

namespace {

struct TTrackedWindow {
    // Owner tells apart several registrations on the same window.
    TPglNativeWindow Window;
    const void* Owner;
    TPglWindowCallback Callback;
};

} // namespace

static std::mutex vTrackLock;
static std::vector<TTrackedWindow> vTracked;

void PglTrackWindow(TPglNativeWindow AWindow, const void* AOwner, TPglWindowCallback ACallback)
{
    // Window 0 is ignored. The same pair may be tracked more than once, and each entry gets
    // called.
    if (AWindow == 0) return;
    std::lock_guard<std::mutex> lock(vTrackLock);
    vTracked.push_back({AWindow, AOwner, std::move(ACallback)});
}

void PglUntrackWindow(TPglNativeWindow AWindow, const void* AOwner)
{
    std::lock_guard<std::mutex> lock(vTrackLock);
    // Removes every entry whose window and owner both match.
    std::erase_if(vTracked, [&](const TTrackedWindow& t) { return t.Window == AWindow && t.Owner == AOwner; });
}

// The window and every window inside it, while the window still exists.
static void CollectWindowTree(TPglNativeWindow AWindow, std::unordered_set<TPglNativeWindow>& ATree)
{
    // The window is inserted before the query, so it counts even when it no longer exists.
    ATree.insert(AWindow);
    if (!vNativeDisplay) return;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // If XQueryTree fails, for example on a window that is already gone, descent stops there.
    if (!XQueryTree(vNativeDisplay, AWindow, &root, &parent, &children, &count)) return;
    for (unsigned int i = 0; i < count; ++i) CollectWindowTree(children[i], ATree);
    if (children) XFree(children);
}

void PglNotifyWindowDestroying(TPglNativeWindow AWindow)
{
    std::vector<std::pair<TPglNativeWindow, const void*>> affected;
    {
        std::lock_guard<std::mutex> lock(vTrackLock);
        // Returns early to save the X round trips when nothing is tracked.
        if (vTracked.empty()) return;
    }
    std::unordered_set<TPglNativeWindow> tree;
    // Collected without the lock, so the X queries do not block tracking calls on other threads.
    CollectWindowTree(AWindow, tree);
    {
        std::lock_guard<std::mutex> lock(vTrackLock);
        for (const TTrackedWindow& t : vTracked)
            if (tree.count(t.Window)) affected.emplace_back(t.Window, t.Owner);
    }
    // From the last tracked to the first; an entry a callback has untracked meanwhile is passed over.
    for (auto entry = affected.rbegin(); entry != affected.rend(); ++entry) {
        TPglWindowCallback callback;
        {
            std::lock_guard<std::mutex> lock(vTrackLock);
            const auto found = std::find_if(vTracked.begin(), vTracked.end(), [&](const TTrackedWindow& t) {
                return t.Window == entry->first && t.Owner == entry->second;
            });
            // Looked up again because an earlier callback may have untracked this pair.
            if (found == vTracked.end()) continue;
            // The callback is copied so it runs outside the lock, letting it call PglTrackWindow
            // or PglUntrackWindow without deadlocking.
            callback = found->Callback;
        }
        if (callback) callback();
    }
}
