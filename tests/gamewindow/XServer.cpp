/*
 * Answers the tests' questions about the X screen through one display connection, opened by the
 * constructor and closed by the destructor, so that everything the class asks goes over a link of
 * the test's own and not the game's. Queries read window trees, attributes and root-window
 * properties directly. Requests that must reach the server before the test looks again end with
 * XSync. Messages to the window manager follow the extended window manager hints convention of
 * client messages sent to the root window. Pointer and key input comes from libXtst, loaded with
 * dlopen on first use, so a missing library makes Click and Key return false instead of failing to
 * link.
 */
#include "XServer.h"

#include "Forms.h"
#include "Windows.h"

#include <initializer_list>

#include <dlfcn.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The server's test extension, which makes input as the pointer and the keyboard do; null where it is missing.
template <class F> F TestExtension(const char* name)
{
    // Each instantiation of the template keeps its own static handle, opened on its first call;
    // dlopen of a library that is already loaded returns the same handle, and the handle is never
    // closed.
    static void* const library = dlopen("libXtst.so.6", RTLD_NOW);
    // The symbol is looked up again on every call; a null library or a missing symbol both give
    // null.
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
}

// The first count values of a 32-bit property of the root window; empty when it is not there.
std::vector<long> RootProperty(const TXServer& x, const char* name, Atom kind, unsigned long count)
{
    Atom type = 0;
    int format = 0;
    unsigned long found = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<long> values;
    // The length is counted in 32-bit items, so asking for count items and requiring found ==
    // count rejects a shorter property; for format 32 Xlib hands the values back as an array of
    // long, which is why they are read as long.
    if (XGetWindowProperty(x.display(), x.Root(), x.Intern(name), 0, static_cast<long>(count), False, kind, &type,
                           &format, &found, &after, &data) == Success &&
        format == 32 && found == count)
        values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    // Xlib may allocate data even when the checks fail, so it is freed whatever the result.
    if (data) XFree(data);
    return values;
}

// The source a message to the window manager names: the user, through a pager or a taskbar.
constexpr long cByTheUser = 2;

// A message to the window manager about the window, with its data, as the standard asks: sent to the root window.
void AskWindowManager(const TXServer& x, Window window, const char* message, std::initializer_list<long> data)
{
    // Zero-initialised, so the data slots not filled from the list are sent as 0.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = x.Intern(message);
    event.xclient.format = 32;
    int i = 0;
    // The list must hold at most five values, the room data.l has.
    for (const long value : data) event.xclient.data.l[i++] = value;
    // The standard requires both masks for the window manager to receive the message on the root
    // window.
    XSendEvent(x.display(), x.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Without the round trip the message could still be queued on this connection when the test
    // looks for its effect.
    XSync(x.display(), False);
}

} // namespace

// XOpenDisplay(nullptr) uses the DISPLAY environment variable and returns null when no server
// answers; the destructor checks for that.
TXServer::TXServer() : FDisplay(XOpenDisplay(nullptr)) {}

TXServer::~TXServer()
{
    if (FDisplay) XCloseDisplay(FDisplay);
}

Window TXServer::Root() const { return DefaultRootWindow(FDisplay); }

Atom TXServer::Intern(const char* name) const { return XInternAtom(FDisplay, name, False); }

bool TXServer::WindowManagerRuns() const
{
    // Only the root's property is read; the check window it names is not followed.
    return !RootProperty(*this, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty();
}

Window TXServer::TopLevel(Window window) const
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        // A failed query (for example a window already destroyed) ends the walk with 0.
        if (!XQueryTree(FDisplay, window, &root, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        // A window whose parent is the root is top-level. Under a window manager, the client
        // window's parent is its frame and the frame's parent is the root, so the frame is
        // returned.
        if (parent == root) return window;
        window = parent;
    }
}

int TXServer::StackPlace(Window window) const
{
    const Window top = TopLevel(window);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // XQueryTree lists the root's children in stacking order, bottom first, which is what makes
    // the index a stacking place.
    XQueryTree(FDisplay, Root(), &root, &parent, &children, &count);
    int place = -1;
    // The whole list is scanned, so a window listed twice would get its last place.
    for (unsigned i = 0; i < count; ++i)
        if (children[i] == top) place = static_cast<int>(i);
    if (children) XFree(children);
    return place;
}

bool TXServer::Over(Window upper, Window lower) const
{
    const int up = StackPlace(upper), low = StackPlace(lower);
    // A window not found gives -1, and then neither is over the other.
    return up >= 0 && low >= 0 && up > low;
}

bool TXServer::HasFocus(Window window) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &focus, &revert);
    // None (0) and PointerRoot (1) both mean no real window has the focus. The focus may sit on a
    // child of the game's window, so both sides are compared as top-levels.
    return focus > PointerRoot && TopLevel(focus) == TopLevel(window);
}

bool TXServer::Viewable(Window window) const
{
    XWindowAttributes attributes{};
    // IsViewable, unlike IsMapped, also needs every ancestor mapped; a failed request counts as
    // not viewable.
    return XGetWindowAttributes(FDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<int> TXServer::Area(Window window) const
{
    XWindowAttributes attributes{};
    // Four zeros when the window's attributes cannot be read.
    if (!XGetWindowAttributes(FDisplay, window, &attributes)) return {0, 0, 0, 0};
    int x = 0, y = 0;
    Window child = 0;
    // The window's own origin (0, 0) translated to root coordinates gives its place on the screen.
    XTranslateCoordinates(FDisplay, window, Root(), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

std::vector<int> TXServer::ScreenSize() const
{
    return {DisplayWidth(FDisplay, DefaultScreen(FDisplay)), DisplayHeight(FDisplay, DefaultScreen(FDisplay))};
}

std::vector<int> TXServer::WorkArea() const
{
    // One area per desktop; the first is the one shown.
    const std::vector<long> area = RootProperty(*this, "_NET_WORKAREA", XA_CARDINAL, 4);
    // With no work area announced, the whole screen from (0, 0).
    if (area.empty()) return {0, 0, ScreenSize()[0], ScreenSize()[1]};
    // _NET_WORKAREA holds four values per desktop; only the first four, the first desktop's, are
    // read.
    return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3])};
}

bool TXServer::Click(int x, int y) const
{
    const auto motion = TestExtension<int (*)(Display*, int, int, int, unsigned long)>("XTestFakeMotionEvent");
    const auto button = TestExtension<int (*)(Display*, unsigned, int, unsigned long)>("XTestFakeButtonEvent");
    if (!motion || !button) return false;
    // Screen -1 means the pointer's current screen; delay 0 sends at once.
    motion(FDisplay, -1, x, y, 0);
    // Button 1, pressed and then released, makes one click at the place the pointer was just moved
    // to.
    button(FDisplay, 1, True, 0);
    button(FDisplay, 1, False, 0);
    XSync(FDisplay, False);
    return true;
}

bool TXServer::Key(unsigned long keysym, bool down) const
{
    const auto key = TestExtension<int (*)(Display*, unsigned, int, unsigned long)>("XTestFakeKeyEvent");
    // Keycode 0 means the keysym is on no key of the current keyboard map, and no key event can be
    // made for it.
    const unsigned code = XKeysymToKeycode(FDisplay, keysym);
    if (!key || code == 0) return false;
    key(FDisplay, code, down, 0);
    XSync(FDisplay, False);
    return true;
}

void TXServer::BringToFront(Window window) const
{
    XRaiseWindow(FDisplay, window);
    // For _NET_ACTIVE_WINDOW the data are the source indication first, then the timestamp.
    if (WindowManagerRuns()) AskWindowManager(*this, window, "_NET_ACTIVE_WINDOW", {cByTheUser, CurrentTime});
    XSync(FDisplay, False);
}

Window TXServer::MakePanel(int height) const
{
    const int width = ScreenSize()[0];
    const int top = ScreenSize()[1] - height;
    const Window panel = XCreateSimpleWindow(FDisplay, Root(), 0, top, width, height, 0, 0, 0x2040A0);
    const Atom dock = Intern("_NET_WM_WINDOW_TYPE_DOCK");
    XChangeProperty(FDisplay, panel, Intern("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&dock), 1);
    // The twelve values are the left, right, top and bottom widths, then a start and end for each
    // edge. Only the bottom edge is set: height pixels, from x = 0 to x = width - 1.
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(FDisplay, panel, Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    // The strut and window type are set before mapping, so the window manager sees the panel as a
    // dock from the start.
    XMapRaised(FDisplay, panel);
    XSync(FDisplay, False);
    return panel;
}

bool TXServer::Allows(Window window, const char* action) const
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool allowed = false;
    // At most 64 atoms are read. A property of another format is ignored and leaves the answer
    // false.
    if (XGetWindowProperty(FDisplay, window, Intern("_NET_WM_ALLOWED_ACTIONS"), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &after, &data) == Success &&
        format == 32)
        for (unsigned long i = 0; i < count; ++i)
            allowed = allowed || reinterpret_cast<const Atom*>(data)[i] == Intern(action);
    if (data) XFree(data);
    return allowed;
}

bool TXServer::CloseAsTheTitleBar(Window window) const
{
    if (!WindowManagerRuns()) return false;
    // For _NET_CLOSE_WINDOW the data are the timestamp first, then the source indication, the
    // reverse of _NET_ACTIVE_WINDOW.
    AskWindowManager(*this, window, "_NET_CLOSE_WINDOW", {CurrentTime, cByTheUser});
    return true;
}

::testing::AssertionResult TXServer::Settled() const
{
    const Atom extents = Intern("_NET_FRAME_EXTENTS");
    // A window of the test's, never mapped: the window manager answers the request for its frame with a property.
    const Window probe = XCreateSimpleWindow(FDisplay, Root(), 0, 0, 1, 1, 0, 0, 0);
    // An answer counts only once the property holds all four frame widths (left, right, top,
    // bottom).
    const auto answered = [&] {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool there = XGetWindowProperty(FDisplay, probe, extents, 0, 4, False, XA_CARDINAL, &type, &format,
                                              &count, &after, &data) == Success &&
                           count == 4;
        if (data) XFree(data);
        return there;
    };
    ::testing::AssertionResult settled = ::testing::AssertionSuccess();
    // Two rounds, stopping at the first one the window manager leaves unanswered.
    for (int round = 0; round < 2 && settled; ++round) {
        // The game's pending messages are handled first, so that what the game was about to ask
        // has gone out before the probe request follows it.
        Application->ProcessMessages();
        // An answer from the previous round is removed, so the wait below sees only a fresh one.
        XDeleteProperty(FDisplay, probe, extents);
        XSync(FDisplay, False);
        // Without a window manager nobody answers the request; the XSync round trip above is all
        // the waiting done.
        if (!WindowManagerRuns()) continue;
        AskWindowManager(*this, probe, "_NET_REQUEST_FRAME_EXTENTS", {});
        settled = ProcessUntil(answered);
        // The reason is added to the failed result ProcessUntil gave.
        if (!settled) settled << ": the window manager did not answer";
    }
    // What came back in answer to the last round is handled before returning.
    Application->ProcessMessages();
    XDestroyWindow(FDisplay, probe);
    XSync(FDisplay, False);
    return settled;
}

Window NativeWindowOf(TWinControl& control) { return static_cast<Window>(GetX11Window(control.Handle())); }

