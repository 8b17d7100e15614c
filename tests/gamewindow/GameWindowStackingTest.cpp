// The game's windows on the X server as a player meets them, without a window manager and under openbox (which the
// test run starts for the suite where it is installed): an editor stays above the game after a click on the game,
// and only above it; a window the player opens comes up on top with the focus; full screen covers a desktop panel
// and gives the window back as it was, normal or maximised.
#include "GLWin32Viewer.h"
#include "GameWindow.h"
#include "UGHSettings.h"
#include "UGH_data.h"
#include "UGHmapedit.h"
#include "VirtualKeys.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>

// After the test framework: Xlib's macros (None, Bool, Status) clash with names in other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// The X server as another program sees it: a connection of the test's own.
class TXServer {
public:
    TXServer() : FDisplay(XOpenDisplay(nullptr)) {}
    ~TXServer()
    {
        if (FDisplay) XCloseDisplay(FDisplay);
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    Display* display() const { return FDisplay; }
    Window Root() const { return DefaultRootWindow(FDisplay); }
    Atom Intern(const char* name) const { return XInternAtom(FDisplay, name, False); }

    bool WindowManagerRuns() const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty(FDisplay, Root(), Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                                              XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
                           count == 1;
        if (data) XFree(data);
        return found;
    }
    // The window's ancestor that is a child of the root: its frame under a window manager, the window itself
    // without one.
    Window TopLevel(Window window) const
    {
        for (;;) {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(FDisplay, window, &root, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root) return window;
            window = parent;
        }
    }
    // The place of the window's top-level window among the root's children, bottom first; -1 when not there.
    int StackPlace(Window window) const
    {
        const Window top = TopLevel(window);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(FDisplay, Root(), &root, &parent, &children, &count);
        int place = -1;
        for (unsigned i = 0; i < count; ++i)
            if (children[i] == top) place = static_cast<int>(i);
        if (children) XFree(children);
        return place;
    }
    bool Over(Window upper, Window lower) const
    {
        const int up = StackPlace(upper), low = StackPlace(lower);
        return up >= 0 && low >= 0 && up > low;
    }
    bool HasFocus(Window window) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(FDisplay, &focus, &revert);
        return focus > PointerRoot && TopLevel(focus) == TopLevel(window);
    }
    // The window's area on the screen: left, top, width, height.
    std::vector<int> Area(Window window) const
    {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(FDisplay, window, &attributes)) return {0, 0, 0, 0};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates(FDisplay, window, Root(), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }
    // A click of the left button at (x, y) of the screen, as the pointer makes it (the server's test extension).
    bool Click(int x, int y) const
    {
        static void* const library = dlopen("libXtst.so.6", RTLD_NOW);
        if (!library) return false;
        using TMotion = int (*)(Display*, int, int, int, unsigned long);
        using TButton = int (*)(Display*, unsigned, int, unsigned long);
        const auto motion = reinterpret_cast<TMotion>(dlsym(library, "XTestFakeMotionEvent"));
        const auto button = reinterpret_cast<TButton>(dlsym(library, "XTestFakeButtonEvent"));
        if (!motion || !button) return false;
        motion(FDisplay, -1, x, y, 0);
        button(FDisplay, 1, True, 0);
        button(FDisplay, 1, False, 0);
        XSync(FDisplay, False);
        return true;
    }
    // A desktop panel along the screen's bottom edge, height pixels high, that reserves its strip of the screen.
    Window MakePanel(int height) const
    {
        const int width = DisplayWidth(FDisplay, DefaultScreen(FDisplay));
        const int top = DisplayHeight(FDisplay, DefaultScreen(FDisplay)) - height;
        const Window panel = XCreateSimpleWindow(FDisplay, Root(), 0, top, width, height, 0, 0, 0x2040A0);
        const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
        XChangeProperty(FDisplay, panel, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&dock), 1);
        const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
        XChangeProperty(FDisplay, panel, Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(strut), 12);
        XMapRaised(FDisplay, panel);
        XSync(FDisplay, False);
        return panel;
    }

private:
    Display* FDisplay;
};

Window NativeWindowOf(TWinControl& control)
{
    return static_cast<Window>(GetX11Window(control.Handle()));
}

// Runs the game's messages until the condition holds, as the window manager's answers come in their time.
bool ProcessUntil(const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        Application->ProcessMessages();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The parameter: whether the suite runs under a window manager.
class GameWindowStacking : public GameWindow, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        GameWindow::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(X.display(), nullptr) << "no X server";
        if (GetParam() && !X.WindowManagerRuns()) GTEST_SKIP() << "openbox is not installed";
        ASSERT_FALSE(!GetParam() && X.WindowManagerRuns()) << "a window manager runs where none should";
        for (TForm* form : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form5)}) form->Hide();
        ASSERT_TRUE(ProcessUntil([] { return Game().Visible(); }));
    }
    void TearDown() override
    {
        for (TForm* form : {static_cast<TForm*>(Form2), static_cast<TForm*>(Form5)}) form->Hide();
        Application->ProcessMessages();
    }
    Window GameView() { return NativeWindowOf(*Game().VAVodadViewer1); }
    // A click on the game's view where the window does not cover it.
    void ClickTheGameBeside(TForm& form)
    {
        const std::vector<int> view = X.Area(GameView()), other = X.Area(NativeWindowOf(form));
        // The view's corner farthest from the window.
        const int x = other[0] > view[0] + view[2] / 2 ? view[0] + 10 : view[0] + view[2] - 10;
        const int y = other[1] > view[1] + view[3] / 2 ? view[1] + 10 : view[1] + view[3] - 10;
        ASSERT_TRUE(X.Click(x, y)) << "the X server's test extension is not there";
        Application->ProcessMessages();
    }

    TXServer X;
};

TEST_P(GameWindowStacking, AnEditorStaysAboveTheGameAfterAClickOnTheGameAndOnlyAboveIt)
{
    PressKey(VK_F1 + 3); // F4: the map editor
    ASSERT_TRUE(Form2->Visible());
    const Window editor = NativeWindowOf(*Form2), game = NativeWindowOf(Game());
    ASSERT_TRUE(ProcessUntil([&] { return X.Over(editor, game); }));
    ClickTheGameBeside(*Form2);
    // The window manager has seen the click (the game has the focus) and kept the editor above the game.
    ASSERT_TRUE(ProcessUntil([&] { return !GetParam() || X.HasFocus(game); }));
    EXPECT_TRUE(X.Over(editor, game));
    Window owner = 0;
    EXPECT_TRUE(XGetTransientForHint(X.display(), editor, &owner));
    EXPECT_EQ(owner, game);

    // Another program's window raised goes above the editor as well: the editor is above the game only.
    const Window other = XCreateSimpleWindow(X.display(), X.Root(), 0, 0, 200, 150, 0, 0, 0x808080);
    XMapRaised(X.display(), other);
    XSync(X.display(), False);
    EXPECT_TRUE(ProcessUntil([&] { return X.Over(other, editor); }));
    XDestroyWindow(X.display(), other);
    XSync(X.display(), False);
}

TEST_P(GameWindowStacking, AWindowThePlayerOpensComesUpOnTopWithTheFocus)
{
    const Window game = NativeWindowOf(Game());
    // The settings, opened, closed and opened again once the game has come to the front; then F4's editor.
    for (TForm* form : {static_cast<TForm*>(Form5), static_cast<TForm*>(Form5), static_cast<TForm*>(Form2)}) {
        if (form == Form2)
            PressKey(VK_F1 + 3);
        else
            form->Show();
        ASSERT_TRUE(form->Visible());
        const Window opened = NativeWindowOf(*form);
        EXPECT_TRUE(ProcessUntil([&] { return X.Over(opened, game) && X.HasFocus(opened); }))
            << form->Caption() << ": " << (X.Over(opened, game) ? "" : "below the game, ")
            << (X.HasFocus(opened) ? "" : "without the focus");
        form->Hide();
        Game().Show(); // the game to the front, as a click on it under a window manager brings it
        ASSERT_TRUE(ProcessUntil([&] { return X.HasFocus(game); }));
    }
}

TEST_P(GameWindowStacking, FullScreenCoversAPanelAndGivesTheWindowBackNormalOrMaximised)
{
    const Window panel = X.MakePanel(40);
    const Window view = GameView();
    const int screenWidth = DisplayWidth(X.display(), DefaultScreen(X.display()));
    const int screenHeight = DisplayHeight(X.display(), DefaultScreen(X.display()));
    for (const TWindowState windowed : {wsNormal, wsMaximized}) {
        SCOPED_TRACE(windowed == wsNormal ? "from a normal window" : "from a maximised window");
        // A normal window, placed again once the window manager has given it its normal frame (a window leaving
        // the maximised state is placed with the frame it had there).
        Game().SetWindowState(wsNormal);
        for (int placing = 0; placing < 2; ++placing) {
            Game().SetBounds(60, 50, 1024, 768);
            ASSERT_TRUE(ProcessUntil([&] {
                const std::vector<int> area = X.Area(view);
                const TPoint origin = Game().ClientOrigin();
                return area[2] == 1024 && area[0] == origin.X && area[1] == origin.Y &&
                       Game().WindowState() == wsNormal;
            }));
        }
        if (windowed == wsMaximized) {
            Game().SetWindowState(wsMaximized);
            // Under a window manager the window takes the screen's width; without one it keeps its bounds.
            ASSERT_TRUE(ProcessUntil([&] {
                return Game().WindowState() == wsMaximized && (!GetParam() || X.Area(view)[2] == screenWidth);
            }));
        }
        const std::vector<int> before = X.Area(view);

        fullscreen = true;
        Game().InitFullscreen();
        EXPECT_TRUE(ProcessUntil([&] {
            return X.Area(view) == std::vector<int>{0, 0, screenWidth, screenHeight} && X.Over(view, panel);
        })) << ::testing::PrintToString(X.Area(view));

        fullscreen = false;
        Game().InitFullscreen();
        // Where it was, at its size: exactly without a window manager; under one the client may stand a border's
        // pixel right and down, where the frame Qt learns late puts it (a drift of its own, not full screen's).
        const int slack = GetParam() ? 1 : 0;
        EXPECT_TRUE(ProcessUntil([&] {
            const std::vector<int> area = X.Area(view);
            return std::abs(area[0] - before[0]) <= slack && std::abs(area[1] - before[1]) <= slack &&
                   area[2] == before[2] && area[3] == before[3] && Game().WindowState() == windowed;
        })) << ::testing::PrintToString(X.Area(view)) << " for " << ::testing::PrintToString(before);
        EXPECT_EQ(Game().BorderStyle(), bsSizeable);
    }
    Game().SetWindowState(wsNormal);
    XDestroyWindow(X.display(), panel);
    XSync(X.display(), False);
}

INSTANTIATE_TEST_SUITE_P(WithoutWindowManager, GameWindowStacking, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(UnderOpenbox, GameWindowStacking, ::testing::Values(true));

} // namespace
