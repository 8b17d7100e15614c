// The X server as another program sees it, for the tests of the game's windows on the screen: a connection of the
// test's own that finds windows, their places and stacking, the screen and its work area, and clicks as a pointer.
// Plain C++: a test that calls Xlib itself includes it after every other header (its macros None, Bool, Status,
// Button4 clash with names in them).
#pragma once

#include "ProcessUntil.h"

#include <vector>

class TWinControl;
struct _XDisplay; // Xlib's Display

// Xlib's Window and Atom.
using Window = unsigned long;
using Atom = unsigned long;

class TXServer {
public:
    TXServer();
    ~TXServer();
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    _XDisplay* display() const { return FDisplay; }
    Window Root() const;
    Atom Intern(const char* name) const;

    bool WindowManagerRuns() const;
    // The window's ancestor that is a child of the root: its frame under a window manager, the window itself
    // without one.
    Window TopLevel(Window window) const;
    // The place of the window's top-level window among the root's children, bottom first; -1 when not there.
    int StackPlace(Window window) const;
    bool Over(Window upper, Window lower) const;
    bool HasFocus(Window window) const;
    // The window is mapped and every window it lies in is, so that it shows where nothing covers it.
    bool Viewable(Window window) const;
    // The window's area on the screen: left, top, width, height (inside its border).
    std::vector<int> Area(Window window) const;
    // The screen's size: width, height.
    std::vector<int> ScreenSize() const;
    // The part of the screen that windows may take, as the window manager announces it beside its panels: left,
    // top, width, height; the whole screen when no window manager says.
    std::vector<int> WorkArea() const;
    // A click of the left button at (x, y) of the screen, as the pointer makes it (the server's test extension).
    bool Click(int x, int y) const;
    // A key (an X keysym) pressed or let go, as the keyboard does it: held, the server repeats it.
    bool Key(unsigned long keysym, bool down) const;
    // The window brought to the front as from a taskbar: the window manager raises it and gives it the focus (a
    // window that maps itself raised may be kept below the one the user works in); a raise without one.
    void BringToFront(Window window) const;
    // A desktop panel along the screen's bottom edge, height pixels high, that reserves its strip of the screen.
    Window MakePanel(int height) const;
    // Whether the window manager offers the action on the window (_NET_WM_ACTION_MINIMIZE, ...), as it lists them on
    // it once it manages it; false without a window manager.
    bool Allows(Window window, const char* action) const;
    // The window closed as its title bar's close button asks: the window manager sends the program the request to
    // close it. False without a window manager.
    bool CloseAsTheTitleBar(Window window) const;
    // Waits until the window manager has handled what was asked of it before, by the game and by this connection,
    // and the game has handled what came back: the game's messages, then a request of this connection's that the
    // window manager answers (the frame it would give a window of the test's), twice. Without a window manager the
    // server's round trip stands for the answer. For the checks that something did not happen: once the answers
    // are in, what did not come will not.
    ::testing::AssertionResult Settled() const;

private:
    _XDisplay* FDisplay;
};

Window NativeWindowOf(TWinControl& control);

