// The platform's EGL layer on an X server: a window surface on a raw X11 window, and window-destroy tracking
// that lets surfaces go before their windows.
#include "NativeDisplay.h"
#include "OpenGLAdapter.h"
#include "PlatformGL.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <EGL/egl.h>

// After the test framework: Xlib's macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display* XDisplay()
{
    return static_cast<Display*>(TestNativeDisplay());
}

class PlatformGLWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(XDisplay(), nullptr) << "no X server";
        ASSERT_TRUE(EnsureOpenGLLoaded());
        const int32_t request[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 32, 0};
        ASSERT_EQ(PglChooseConfigs(request, &Config, 1), 1);
        Context = PglCreateContext(Config, nullptr, nullptr);
        ASSERT_NE(Context, nullptr);
    }
    void TearDown() override
    {
        PglReleaseCurrent();
        PglDestroyContext(Context);
    }

    Window CreateWindow(Window AParent, int AWidth, int AHeight = 0)
    {
        const Window window =
            XCreateSimpleWindow(XDisplay(), AParent, 0, 0, AWidth, AHeight > 0 ? AHeight : AWidth, 0, 0, 0);
        XMapWindow(XDisplay(), window);
        XSync(XDisplay(), False);
        return window;
    }
    bool WindowExists(Window AWindow)
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(XDisplay(), AWindow, &attributes) != 0;
    }

    bool ServerHasSharedMemory()
    {
        int opcode = 0, event = 0, error = 0;
        return XQueryExtension(XDisplay(), "MIT-SHM", &opcode, &event, &error);
    }

    // A frame of two halves, ABelow below and AAbove above, drawn on the current context and swapped.
    static bool SwapHalves(TGLExtensionsAndEntryPoints& gl, TPglSurface ASurface, int AWidth, int AHeight,
                           uint32_t ABelow, uint32_t AAbove)
    {
        const auto clear = [&](uint32_t AColour) {
            gl.ClearColor((AColour >> 16 & 255) / 255.0f, (AColour >> 8 & 255) / 255.0f, (AColour & 255) / 255.0f, 1);
            gl.Clear(GL_COLOR_BUFFER_BIT);
        };
        gl.Viewport(0, 0, AWidth, AHeight);
        gl.Disable(GL_SCISSOR_TEST);
        clear(ABelow);
        gl.Enable(GL_SCISSOR_TEST);
        gl.Scissor(0, AHeight / 2, AWidth, AHeight - AHeight / 2);
        clear(AAbove);
        gl.Disable(GL_SCISSOR_TEST);
        return PglSwapBuffers(ASurface);
    }
    // The pixels of the window, read from the X server, that differ from such a frame; -1 when it cannot be read.
    int WrongPixels(Window AWindow, int AWidth, int AHeight, uint32_t ABelow, uint32_t AAbove)
    {
        XImage* image = XGetImage(XDisplay(), AWindow, 0, 0, AWidth, AHeight, AllPlanes, ZPixmap);
        if (!image) return -1;
        int wrong = 0;
        for (int y = 0; y < AHeight; ++y)
            for (int x = 0; x < AWidth; ++x)
                wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != (y < AHeight / 2 ? AAbove : ABelow);
        XDestroyImage(image);
        return wrong;
    }

    // AFrames frames of two pictures by turns (so that a frame not shown leaves the last one in the window), each
    // checked in the window; the paths they took, D or S.
    std::string ShowFrames(TGLExtensionsAndEntryPoints& gl, TPglSurface ASurface, Window AWindow, int AWidth,
                           int AHeight, int AFrames)
    {
        std::string paths;
        for (int frame = 0; frame < AFrames; ++frame) {
            const uint32_t above = frame % 2 ? 0x00FF00 : 0xFF00FF;
            EXPECT_TRUE(SwapHalves(gl, ASurface, AWidth, AHeight, 0x0000FF, above));
            paths += PglPresentPathOf(ASurface) == TPglPresentPath::SharedMemory ? 'S' : 'D';
            EXPECT_EQ(WrongPixels(AWindow, AWidth, AHeight, 0x0000FF, above), 0)
                << "frame " << frame << " by " << paths.back();
        }
        return paths;
    }

    TPglConfig Config = 0;
    TPglContext Context = nullptr;
};

// The user's switch (MIREFALL_PRESENT) that surfaces made meanwhile see in place of the environment's.
struct TPresentSwitchSet {
    explicit TPresentSwitchSet(const char* ASwitch) { PglSetPresentTestSwitch(ASwitch); }
    ~TPresentSwitchSet() { PglSetPresentTestSwitch(nullptr); }
};

// Whether the config of the current context's draw surface lets the driver keep the swap interval AInterval.
bool ConfigKeepsInterval(int32_t AInterval)
{
    const EGLDisplay display = eglGetCurrentDisplay();
    EGLint id = 0, found = 0, least = 0, most = 0;
    eglQuerySurface(display, eglGetCurrentSurface(EGL_DRAW), EGL_CONFIG_ID, &id);
    const EGLint byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    eglChooseConfig(display, byId, &config, 1, &found);
    eglGetConfigAttrib(display, config, EGL_MIN_SWAP_INTERVAL, &least);
    eglGetConfigAttrib(display, config, EGL_MAX_SWAP_INTERVAL, &most);
    return found == 1 && least <= AInterval && AInterval <= most;
}

} // namespace

TEST_F(PlatformGLWindow, ClearSwapAndReadBackOnAWindowSurface)
{
    EXPECT_TRUE(PglHasNativeDisplay());
    const Window window = CreateWindow(DefaultRootWindow(XDisplay()), 16);
    TPglSurface surface = PglCreateWindowSurface(Config, window, true);
    ASSERT_NE(surface, nullptr) << PglErrorText(PglLastError());
    ASSERT_TRUE(PglMakeCurrent(surface, Context));
    TGLExtensionsAndEntryPoints gl;
    gl.Initialize(false);
    EXPECT_TRUE(gl.W_EXT_swap_control);
    EXPECT_TRUE(PglSwapInterval(0));
    EXPECT_EQ(PglGetSwapInterval(), 0);

    gl.ClearColor(0, 1, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(PglSwapBuffers(surface));
    // The window shows the frame, and the back buffer still holds it after the swap.
    XImage* image = XGetImage(XDisplay(), window, 8, 8, 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(XGetPixel(image, 0, 0) & 0xFFFFFF, 0x00FF00u);
    XDestroyImage(image);
    std::array<uint8_t, 4> pixel{};
    gl.ReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(pixel, (std::array<uint8_t, 4>{0, 255, 0, 255}));
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.Close();
    PglReleaseCurrent();
    EXPECT_TRUE(PglDestroySurface(surface));
    XDestroyWindow(XDisplay(), window);
}

// What the window shows of a frame through shared memory (forced here): every pixel, top row first, whatever the
// context's reading state, and the whole window again after it was resized.
TEST_F(PlatformGLWindow, TheWindowShowsTheWholeFrameAndFollowsAResize)
{
    const TPresentSwitchSet shm("shm");
    const Window window = CreateWindow(DefaultRootWindow(XDisplay()), 16);
    XResizeWindow(XDisplay(), window, 64, 32);
    XSync(XDisplay(), False);
    TPglSurface surface = PglCreateWindowSurface(Config, window, true);
    ASSERT_NE(surface, nullptr) << PglErrorText(PglLastError());
    ASSERT_TRUE(PglMakeCurrent(surface, Context));
    TGLExtensionsAndEntryPoints gl;
    gl.Initialize(false);
    const bool shared = ServerHasSharedMemory();
    ASSERT_TRUE(PglSwapInterval(0));
    const auto swapHalves = [&](int AWidth, int AHeight, uint32_t ABelow, uint32_t AAbove) {
        return SwapHalves(gl, surface, AWidth, AHeight, ABelow, AAbove);
    };
    const auto wrongPixels = [&](int AWidth, int AHeight, uint32_t ABelow, uint32_t AAbove) {
        return WrongPixels(window, AWidth, AHeight, ABelow, AAbove);
    };
    const auto path = [](bool AShared) {
        return AShared ? TPglPresentPath::SharedMemory : TPglPresentPath::DriverSwap;
    };

    // Reading state a program may leave set: packing, a colour scale, a pack buffer.
    GLuint packBuffer = 0;
    gl.GenBuffers(1, &packBuffer);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, packBuffer);
    gl.BufferData(GL_PIXEL_PACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 7);
    gl.PixelTransferf(GL_RED_SCALE, 0.5f);
    ASSERT_TRUE(swapHalves(64, 32, 0x0000FF, 0xFF0000));
    ASSERT_TRUE(swapHalves(64, 32, 0x0000FF, 0xFF0000));
    EXPECT_EQ(PglPresentPathOf(surface), path(shared));
    EXPECT_EQ(wrongPixels(64, 32, 0x0000FF, 0xFF0000), 0);
    GLint alignment = 0, rowLength = 0, bound = 0;
    GLfloat redScale = 0;
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    gl.GetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
    gl.GetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &bound);
    gl.GetFloatv(GL_RED_SCALE, &redScale);
    EXPECT_EQ(std::vector<GLint>({alignment, rowLength, bound}), std::vector<GLint>({1, 7, GLint(packBuffer)}));
    EXPECT_EQ(redScale, 0.5f);
    gl.BindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.DeleteBuffers(1, &packBuffer);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.PixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl.PixelTransferf(GL_RED_SCALE, 1);

    // Larger and smaller: the frame after the resize goes through the driver, which learns the new size from its
    // swap; from the next one on, frames take the shared memory again, each filling the window. The same where each
    // frame begins by making the context current, as a viewer's frames do (the window's size is asked for then).
    for (const bool begun : {false, true}) {
        SCOPED_TRACE(begun ? "each frame made current" : "the context kept current");
        for (const auto& [width, height] : {std::pair(96, 48), std::pair(40, 20), std::pair(64, 32)}) {
            const auto frame = [&, width = width, height = height](uint32_t above) {
                if (begun) {
                    EXPECT_TRUE(PglMakeCurrent(surface, Context));
                }
                return swapHalves(width, height, 0x00FF00, above);
            };
            XResizeWindow(XDisplay(), window, width, height);
            XSync(XDisplay(), False);
            ASSERT_TRUE(frame(0xFFFF00));
            EXPECT_EQ(PglPresentPathOf(surface), TPglPresentPath::DriverSwap) << width << " x " << height;
            for (const uint32_t above : {0xFFFF00u, 0xFF00FFu}) {
                ASSERT_TRUE(frame(above));
                EXPECT_EQ(PglPresentPathOf(surface), path(shared)) << width << " x " << height;
                EXPECT_EQ(wrongPixels(width, height, 0x00FF00, above), 0) << width << " x " << height;
            }
        }
    }
    EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    gl.Close();
    PglReleaseCurrent();
    EXPECT_TRUE(PglDestroySurface(surface));
    XDestroyWindow(XDisplay(), window);
}

// The trial's frames: two by each way by turns for five rounds, and the frame that closes the last timing.
#define TRIAL "DDSSDDSSDDSSDDSSDDSSD"

// With a swap interval asked for, every frame of the software renderer goes through the driver and shows in the
// window, and the interval read is the one asked for (which its configs keep). Which way frames take for each
// renderer, switch, interval and server is the present way's choice (tests/platform/PresentChooserTest.cpp).
TEST_F(PlatformGLWindow, AnIntervalAskedForSendsEveryFrameThroughTheDriver)
{
    ASSERT_TRUE(PglIsSoftwareRenderer(PglRendererName())) << PglRendererName();
    const Window window = CreateWindow(DefaultRootWindow(XDisplay()), 48, 32);
    TPglSurface surface = PglCreateWindowSurface(Config, window, true);
    ASSERT_NE(surface, nullptr) << PglErrorText(PglLastError());
    ASSERT_TRUE(PglMakeCurrent(surface, Context));
    TGLExtensionsAndEntryPoints gl;
    gl.Initialize(false);
    ASSERT_TRUE(ConfigKeepsInterval(1));
    ASSERT_TRUE(PglSwapInterval(1));
    EXPECT_EQ(ShowFrames(gl, surface, window, 48, 32, 6), "DDDDDD");
    EXPECT_EQ(PglGetSwapInterval(), 1);
    gl.Close();
    PglReleaseCurrent();
    EXPECT_TRUE(PglDestroySurface(surface));
    XDestroyWindow(XDisplay(), window);
}

// Measured by the clock, from a config without alpha (whose read-back is the slow one) and from one with: the trial
// ends within its frames and keeps the path whose frames it found faster, with a time for each; every frame by
// either path shows the picture drawn, and the interval read is none, as nothing waits. Where the server has no
// shared memory every frame goes through the driver, keeping an interval its config allows.
TEST_F(PlatformGLWindow, TheMeasuredFasterPathIsKept)
{
    const int32_t noAlpha[] = {WGL_DRAW_TO_WINDOW_ARB, 1, WGL_DOUBLE_BUFFER_ARB, 1, WGL_COLOR_BITS_ARB, 24, 0};
    TPglConfig opaque = 0;
    ASSERT_EQ(PglChooseConfigs(noAlpha, &opaque, 1), 1);
    EXPECT_EQ(PglConfigAttrib(opaque, WGL_ALPHA_BITS_ARB), 0);
    EXPECT_GT(PglConfigAttrib(Config, WGL_ALPHA_BITS_ARB), 0);
    for (const TPglConfig config : {opaque, Config}) {
        SCOPED_TRACE(config == Config ? "with alpha" : "without alpha");
        TPglContext context = config == Config ? Context : PglCreateContext(config, nullptr, nullptr);
        ASSERT_NE(context, nullptr);
        const Window window = CreateWindow(DefaultRootWindow(XDisplay()), 64, 48);
        TPglSurface surface = PglCreateWindowSurface(config, window, true);
        ASSERT_NE(surface, nullptr) << PglErrorText(PglLastError());
        ASSERT_TRUE(PglMakeCurrent(surface, context));
        TGLExtensionsAndEntryPoints gl;
        gl.Initialize(false);
        ASSERT_TRUE(PglSwapInterval(0));
        const std::string paths = ShowFrames(gl, surface, window, 64, 48, 24);
        const TPglPresentTrial trial = PglPresentTrialOf(surface);
        const int32_t interval = PglGetSwapInterval();
        const bool keepable = ConfigKeepsInterval(interval);
        gl.Close();
        PglReleaseCurrent();
        EXPECT_TRUE(PglDestroySurface(surface));
        XDestroyWindow(XDisplay(), window);
        if (context != Context) PglDestroyContext(context);

        if (!ServerHasSharedMemory()) {
            EXPECT_EQ(paths, std::string(24, 'D'));
            EXPECT_TRUE(keepable) << interval;
            continue;
        }
        EXPECT_EQ(interval, 0);
        EXPECT_TRUE(trial.Decided);
        EXPECT_EQ(paths.substr(0, 21), TRIAL);
        EXPECT_GT(trial.DriverSeconds, 0);
        EXPECT_GT(trial.SharedSeconds, 0);
        const std::string kept = paths.substr(21);
        EXPECT_EQ(kept, trial.Kept == TPglPresentPath::SharedMemory ? "SSS" : "DDD");
        if (kept == "SSS") {
            EXPECT_LT(trial.SharedSeconds, trial.DriverSeconds)
                << "driver " << trial.DriverSeconds << " s, shared memory " << trial.SharedSeconds << " s";
        }
    }
}

TEST_F(PlatformGLWindow, SurfacesInsideADestroyedWindowGoFirst)
{
    const Window form = CreateWindow(DefaultRootWindow(XDisplay()), 64);
    const Window panel = CreateWindow(form, 32);
    const Window viewer = CreateWindow(panel, 16);
    const Window other = CreateWindow(DefaultRootWindow(XDisplay()), 16);
    std::vector<std::string> events;
    TPglSurface surface = PglCreateWindowSurface(Config, viewer, true);
    ASSERT_NE(surface, nullptr);
    ASSERT_TRUE(PglMakeCurrent(surface, Context));
    int owners[2];
    PglTrackWindow(viewer, &owners[0], [&] {
        events.push_back(WindowExists(viewer) ? "viewer surface destroyed, window alive" : "window gone first");
        PglReleaseCurrent();
        EXPECT_TRUE(PglDestroySurface(surface));
        PglUntrackWindow(viewer, &owners[0]);
    });
    PglTrackWindow(other, &owners[1], [&] { events.push_back("other"); });

    PglNotifyWindowDestroying(form);
    XDestroyWindow(XDisplay(), form);
    XSync(XDisplay(), False);
    EXPECT_EQ(events, (std::vector<std::string>{"viewer surface destroyed, window alive"}));
    EXPECT_FALSE(WindowExists(viewer));

    PglNotifyWindowDestroying(other);
    EXPECT_EQ(events.size(), 2u);
    PglUntrackWindow(other, &owners[1]);
    XDestroyWindow(XDisplay(), other);
}
