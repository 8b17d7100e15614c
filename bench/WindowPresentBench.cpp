// Showing a frame on a window: the platform's swap, which keeps the faster of the driver's swap and a hand-over
// through shared memory, beside EGL's own swap of the same kind of window; the measuring that chooses between the
// two; and the back-buffer read the shared-memory way makes. A 1024 x 768 window, the frame cleared each time, so
// the showing is nearly all that is timed. Needs an X server: run under xvfb-run.
#include "BenchBaseline.h"
#include "PlatformGL.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace {

constexpr int cWidth = 1024, cHeight = 768;

// The window configs frames are shown from: 24 colour bits and nothing else, 32 colour bits (with alpha), and the
// buffers of the game's main viewer, which asks for destination alpha, depth and stencil as well.
constexpr int32_t cColour24[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24, 0};
constexpr int32_t cColour32[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 32, 0};
constexpr int32_t cGameConfig[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24,
                                   WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8, 0};
constexpr struct {
    const char* Name;
    const int32_t* Attribs;
} cConfigs[] = {{"24 colour bits", cColour24}, {"32 colour bits", cColour32}, {"the game's config", cGameConfig}};
// The config of the present benchmarks' argument "game".
const int32_t* PresentConfig(int64_t AGame)
{
    return cConfigs[AGame ? 2 : 0].Attribs;
}

// A mapped top-level window of the frame's size, a double-buffered config and a context for it.
struct TPresentWindow {
    Display* XDisplay = nullptr;
    Window XWindow = 0;
    TPglConfig Config = 0;
    TPglContext Context = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;

    bool Open(benchmark::State& state, const int32_t* AConfig)
    {
        XDisplay = static_cast<Display*>(GetX11Display());
        if (!XDisplay) {
            state.SkipWithError("needs an X server (run under xvfb-run)");
            return false;
        }
        PglSetNativeDisplay(XDisplay);
        if (PglChooseConfigs(AConfig, &Config, 1) != 1 ||
            !(Context = PglCreateContext(Config, nullptr, nullptr))) {
            state.SkipWithError("no window config");
            return false;
        }
        XWindow = XCreateSimpleWindow(XDisplay, DefaultRootWindow(XDisplay), 0, 0, cWidth, cHeight, 0, 0, 0);
        XMapWindow(XDisplay, XWindow);
        XSync(XDisplay, False);
        ClearColor = reinterpret_cast<decltype(ClearColor)>(eglGetProcAddress("glClearColor"));
        Clear = reinterpret_cast<decltype(Clear)>(eglGetProcAddress("glClear"));
        return true;
    }
    void Close()
    {
        PglReleaseCurrent();
        if (Context) PglDestroyContext(Context);
        if (XWindow) XDestroyWindow(XDisplay, XWindow);
        XSync(XDisplay, False);
    }
    // A frame cleared to a colour of its own (no frame repeats the last).
    void DrawFrame(int64_t AFrame)
    {
        ClearColor((AFrame & 1) ? 0.2f : 0.6f, 0.3f, 0.4f, 1);
        Clear(GL_COLOR_BUFFER_BIT);
    }
    // The timed frames, each drawn and shown by ASwap; a skip when the surface could not be made current (AReady
    // false).
    template <typename TSwap> void RunFrames(benchmark::State& state, bool AReady, TSwap ASwap)
    {
        if (!AReady) {
            state.SkipWithError("no window surface");
            return;
        }
        int64_t frame = 0;
        for (auto _ : state) {
            DrawFrame(frame++);
            benchmark::DoNotOptimize(ASwap());
        }
    }
    // A platform window surface of the window, current, with VSync off (the software renderer's way); null when it
    // cannot be made.
    TPglSurface OpenSurface()
    {
        TPglSurface surface = PglCreateWindowSurface(Config, XWindow, true);
        if (surface && !(PglMakeCurrent(surface, Context) && PglSwapInterval(0))) CloseSurface(surface);
        return surface;
    }
    static void CloseSurface(TPglSurface& ASurface)
    {
        PglReleaseCurrent();
        if (ASurface) PglDestroySurface(ASurface);
        ASurface = nullptr;
    }
};

// The platform's swap with VSync off, once the surface has chosen its path (the first frames choose it): the
// counter "shared_memory" says whether the frames took shared memory. From a window config of 24 colour bits and
// nothing else, or (game:1) the game's own.
void BM_WindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state, PresentConfig(state.range(0)))) return;
    TPglSurface surface = window.OpenSurface();
    window.RunFrames(state, surface != nullptr, [&] { return PglSwapBuffers(surface); });
    state.counters["shared_memory"] = PglPresentPathOf(surface) == TPglPresentPath::SharedMemory;
    TPresentWindow::CloseSurface(surface);
    window.Close();
}
BENCHMARK(BM_WindowPresent)->Arg(0)->Arg(1)->ArgName("game")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// EGL's own window surface and swap, on the same display, config and context.
void BM_PlainEglWindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state, PresentConfig(state.range(0)))) return;
    // The context made current without a surface gives the process's EGL display and the config's id.
    PglMakeCurrent(nullptr, window.Context);
    const EGLDisplay display = eglGetCurrentDisplay();
    const EGLContext context = eglGetCurrentContext();
    EGLint configId = 0, found = 0;
    eglQueryContext(display, context, EGL_CONFIG_ID, &configId);
    const EGLint byId[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    EGLConfig config = nullptr;
    eglChooseConfig(display, byId, &config, 1, &found);
    Window nativeWindow = window.XWindow;
    const EGLSurface surface =
        found == 1 ? eglCreatePlatformWindowSurface(display, config, &nativeWindow, nullptr) : EGL_NO_SURFACE;
    window.RunFrames(state, surface != EGL_NO_SURFACE && eglMakeCurrent(display, surface, surface, context),
                     [&] { return eglSwapBuffers(display, surface); });
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (surface != EGL_NO_SURFACE) eglDestroySurface(display, surface);
    window.Close();
}
BENCHMARK(BM_PlainEglWindowPresent)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("game")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);
BENCHMARK_BASELINE(BM_WindowPresent, BM_PlainEglWindowPresent);

// The choice itself: a new surface on the window each time, its frames drawn and shown until it has chosen; the
// time is that of the whole trial. Counters: "shared_memory", the share of trials that kept shared memory, and the
// median frame times the trials found by each path ("driver_ms", "shared_ms"), averaged over the trials.
void BM_WindowPresentChoice(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state, PresentConfig(state.range(0)))) return;
    double kept = 0, driver = 0, shared = 0, trials = 0;
    for (auto _ : state) {
        TPglSurface surface = window.OpenSurface();
        if (!surface) {
            state.SkipWithError("no window surface");
            break;
        }
        // The trial's frames are bounded; the cap only guards against a surface that never chooses.
        for (int64_t frame = 0; frame < 100 && !PglPresentTrialOf(surface).Decided; ++frame) {
            window.DrawFrame(frame);
            PglSwapBuffers(surface);
        }
        const TPglPresentTrial trial = PglPresentTrialOf(surface);
        kept += trial.Kept == TPglPresentPath::SharedMemory;
        driver += trial.DriverSeconds * 1e3;
        shared += trial.SharedSeconds * 1e3;
        ++trials;
        TPresentWindow::CloseSurface(surface);
    }
    if (trials > 0) {
        state.counters["shared_memory"] = kept / trials;
        state.counters["driver_ms"] = driver / trials;
        state.counters["shared_ms"] = shared / trials;
    }
    window.Close();
}
BENCHMARK(BM_WindowPresentChoice)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("game")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10);

// Reading the back buffer of a 1024 x 768 window as the shared-memory way does, in the formats and types that
// give the window's 0xXXRRGGBB words, with rows top first (GL_PACK_INVERT_MESA) or bottom first, from the configs
// of 24 colour bits (no alpha), of 32, and the game's own. Only the read is timed; the frame is drawn and finished
// before it.
struct TReadFormat {
    const char* Name;
    GLenum Format, Type;
    bool Invert;
};
constexpr TReadFormat cReadFormats[] = {
    {"BGRA 8_8_8_8_REV top first", GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true},
    {"BGRA UNSIGNED_BYTE top first", GL_BGRA, GL_UNSIGNED_BYTE, true},
    {"BGRA 8_8_8_8_REV bottom first", GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false},
    {"BGRA UNSIGNED_BYTE bottom first", GL_BGRA, GL_UNSIGNED_BYTE, false},
};

void BM_BackBufferRead(benchmark::State& state)
{
    const TReadFormat& format = cReadFormats[state.range(0)];
    TPresentWindow window;
    if (!window.Open(state, cConfigs[state.range(1)].Attribs)) return;
    TPglSurface surface = window.OpenSurface();
    const auto pixelStore = reinterpret_cast<void (*)(GLenum, GLint)>(eglGetProcAddress("glPixelStorei"));
    const auto readPixels = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
        eglGetProcAddress("glReadPixels"));
    const auto finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
    // One swap through the driver gives the back buffer the window's size.
    if (!surface || !PglSwapBuffers(surface)) {
        state.SkipWithError("no window surface");
    } else {
        std::vector<uint32_t> pixels(size_t(cWidth) * cHeight);
        pixelStore(GL_PACK_INVERT_MESA, format.Invert ? 1 : 0);
        int64_t frame = 0;
        for (auto _ : state) {
            state.PauseTiming();
            window.DrawFrame(frame++);
            finish();
            state.ResumeTiming();
            readPixels(0, 0, cWidth, cHeight, format.Format, format.Type, pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
        pixelStore(GL_PACK_INVERT_MESA, 0);
        state.SetLabel(std::string(format.Name) + ", " + cConfigs[state.range(1)].Name);
    }
    TPresentWindow::CloseSurface(surface);
    window.Close();
}
BENCHMARK(BM_BackBufferRead)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"format", "config"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);

} // namespace
