// Showing a frame on a window: the platform's swap, which hands the frame to the X server through shared memory,
// beside EGL's own swap of the same kind of window, which sends it through the socket. A 1024 x 768 window, the
// frame cleared each time, so the showing is nearly all that is timed. Needs an X server: run under xvfb-run.
#include "BenchBaseline.h"
#include "PlatformGL.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <X11/Xlib.h>

#include <vector>

namespace {

constexpr int cWidth = 1024, cHeight = 768;

// A mapped top-level window of the frame's size, a double-buffered config and a context for it.
struct TPresentWindow {
    Display* XDisplay = nullptr;
    Window XWindow = 0;
    TPglConfig Config = 0;
    TPglContext Context = nullptr;
    void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat) = nullptr;
    void (*Clear)(GLbitfield) = nullptr;

    bool Open(benchmark::State& state, int32_t AColourBits = 24, bool AGameBuffers = false)
    {
        XDisplay = static_cast<Display*>(GetX11Display());
        if (!XDisplay) {
            state.SkipWithError("needs an X server (run under xvfb-run)");
            return false;
        }
        PglSetNativeDisplay(XDisplay);
        // The game's main viewer asks for destination alpha, depth and stencil as well.
        const int32_t plain[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, AColourBits, 0};
        const int32_t game[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, AColourBits,
                                WGL_ALPHA_BITS_ARB, 8, WGL_DEPTH_BITS_ARB, 24, WGL_STENCIL_BITS_ARB, 8, 0};
        if (PglChooseConfigs(AGameBuffers ? game : plain, &Config, 1) != 1 ||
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
    // The timed frames, each cleared to a colour of its own (no frame repeats the last) and shown by ASwap; a
    // skip when the surface could not be made current (AReady false).
    template <typename TSwap> void RunFrames(benchmark::State& state, bool AReady, TSwap ASwap)
    {
        if (!AReady) {
            state.SkipWithError("no window surface");
            return;
        }
        int64_t frame = 0;
        for (auto _ : state) {
            ClearColor((frame++ & 1) ? 0.2f : 0.6f, 0.3f, 0.4f, 1);
            Clear(GL_COLOR_BUFFER_BIT);
            benchmark::DoNotOptimize(ASwap());
        }
    }
};

// The software renderer's way with VSync off: the counter "shared_memory" says whether the frames took it. The
// window's config has 24 colour bits and nothing else, or (game:1) the buffers of the game's own window: alpha,
// depth and stencil.
void BM_WindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state, 24, state.range(0) != 0)) return;
    TPglSurface surface = PglCreateWindowSurface(window.Config, window.XWindow, true);
    const bool ready = surface && PglMakeCurrent(surface, window.Context) && PglSwapInterval(0);
    window.RunFrames(state, ready, [&] { return PglSwapBuffers(surface); });
    state.counters["shared_memory"] = PglPresentPathOf(surface) == TPglPresentPath::SharedMemory;
    PglReleaseCurrent();
    if (surface) PglDestroySurface(surface);
    window.Close();
}
BENCHMARK(BM_WindowPresent)->Arg(0)->Arg(1)->ArgName("game")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// EGL's own window surface and swap, on the same display, config and context.
void BM_PlainEglWindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state, 24, state.range(0) != 0)) return;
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

// Reading the back buffer of a 1024 x 768 window as the shared-memory way does, in the formats and types that
// give the window's 0xXXRRGGBB words, with rows top first (GL_PACK_INVERT_MESA) or bottom first, from the configs
// of 24 colour bits (no alpha) and of 32. Only the read is timed; the frame is drawn and finished before it.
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
    if (!window.Open(state, static_cast<int32_t>(state.range(1)))) return;
    TPglSurface surface = PglCreateWindowSurface(window.Config, window.XWindow, true);
    const auto pixelStore = reinterpret_cast<void (*)(GLenum, GLint)>(eglGetProcAddress("glPixelStorei"));
    const auto readPixels = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*)>(
        eglGetProcAddress("glReadPixels"));
    const auto finish = reinterpret_cast<void (*)()>(eglGetProcAddress("glFinish"));
    // One swap through the driver gives the back buffer the window's size.
    if (!surface || !PglMakeCurrent(surface, window.Context) || !PglSwapBuffers(surface)) {
        state.SkipWithError("no window surface");
    } else {
        std::vector<uint32_t> pixels(size_t(cWidth) * cHeight);
        pixelStore(GL_PACK_INVERT_MESA, format.Invert ? 1 : 0);
        int64_t frame = 0;
        for (auto _ : state) {
            state.PauseTiming();
            window.ClearColor((frame++ & 1) ? 0.2f : 0.6f, 0.3f, 0.4f, 1);
            window.Clear(GL_COLOR_BUFFER_BIT);
            finish();
            state.ResumeTiming();
            readPixels(0, 0, cWidth, cHeight, format.Format, format.Type, pixels.data());
            benchmark::DoNotOptimize(pixels.data());
        }
        pixelStore(GL_PACK_INVERT_MESA, 0);
        state.SetLabel(format.Name);
    }
    PglReleaseCurrent();
    if (surface) PglDestroySurface(surface);
    window.Close();
}
BENCHMARK(BM_BackBufferRead)
    ->ArgsProduct({{0, 1, 2, 3}, {24, 32}})
    ->ArgNames({"format", "colour_bits"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1);

} // namespace
