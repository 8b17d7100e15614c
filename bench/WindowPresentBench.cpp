// Showing a frame on a window: the platform's swap, which hands the frame to the X server through shared memory,
// beside EGL's own swap of the same kind of window, which sends it through the socket. A 1024 x 768 window, the
// frame cleared each time, so the showing is nearly all that is timed. Needs an X server: run under xvfb-run.
#include "BenchBaseline.h"
#include "PlatformGL.h"
#include "Windows.h"

#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <GL/gl.h>
#include <X11/Xlib.h>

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

    bool Open(benchmark::State& state)
    {
        XDisplay = static_cast<Display*>(GetX11Display());
        if (!XDisplay) {
            state.SkipWithError("needs an X server (run under xvfb-run)");
            return false;
        }
        PglSetNativeDisplay(XDisplay);
        const int32_t request[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24, 0};
        if (PglChooseConfigs(request, &Config, 1) != 1 || !(Context = PglCreateContext(Config, nullptr, nullptr))) {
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

void BM_WindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state)) return;
    TPglSurface surface = PglCreateWindowSurface(window.Config, window.XWindow, true);
    window.RunFrames(state, surface && PglMakeCurrent(surface, window.Context), [&] { return PglSwapBuffers(surface); });
    PglReleaseCurrent();
    if (surface) PglDestroySurface(surface);
    window.Close();
}
BENCHMARK(BM_WindowPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// EGL's own window surface and swap, on the same display, config and context.
void BM_PlainEglWindowPresent(benchmark::State& state)
{
    TPresentWindow window;
    if (!window.Open(state)) return;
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
BENCHMARK(BM_PlainEglWindowPresent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
BENCHMARK_BASELINE(BM_WindowPresent, BM_PlainEglWindowPresent);

} // namespace
