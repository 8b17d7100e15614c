#include "XServer.h"

#include "Forms.h"
#include "Windows.h"

#include <chrono>
#include <thread>

#include <dlfcn.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// The server's test extension, which makes input as the pointer and the keyboard do; null where it is missing.
template <class F> F TestExtension(const char* name)
{
    static void* const library = dlopen("libXtst.so.6", RTLD_NOW);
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
    if (XGetWindowProperty(x.display(), x.Root(), x.Intern(name), 0, static_cast<long>(count), False, kind, &type,
                           &format, &found, &after, &data) == Success &&
        format == 32 && found == count)
        values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    if (data) XFree(data);
    return values;
}

} // namespace

TXServer::TXServer() : FDisplay(XOpenDisplay(nullptr)) {}

TXServer::~TXServer()
{
    if (FDisplay) XCloseDisplay(FDisplay);
}

Window TXServer::Root() const { return DefaultRootWindow(FDisplay); }

Atom TXServer::Intern(const char* name) const { return XInternAtom(FDisplay, name, False); }

bool TXServer::WindowManagerRuns() const
{
    return !RootProperty(*this, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1).empty();
}

Window TXServer::TopLevel(Window window) const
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

int TXServer::StackPlace(Window window) const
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

bool TXServer::Over(Window upper, Window lower) const
{
    const int up = StackPlace(upper), low = StackPlace(lower);
    return up >= 0 && low >= 0 && up > low;
}

bool TXServer::HasFocus(Window window) const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(FDisplay, &focus, &revert);
    return focus > PointerRoot && TopLevel(focus) == TopLevel(window);
}

bool TXServer::Viewable(Window window) const
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(FDisplay, window, &attributes) && attributes.map_state == IsViewable;
}

std::vector<int> TXServer::Area(Window window) const
{
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(FDisplay, window, &attributes)) return {0, 0, 0, 0};
    int x = 0, y = 0;
    Window child = 0;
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
    if (area.empty()) return {0, 0, ScreenSize()[0], ScreenSize()[1]};
    return {static_cast<int>(area[0]), static_cast<int>(area[1]), static_cast<int>(area[2]), static_cast<int>(area[3])};
}

bool TXServer::Click(int x, int y) const
{
    const auto motion = TestExtension<int (*)(Display*, int, int, int, unsigned long)>("XTestFakeMotionEvent");
    const auto button = TestExtension<int (*)(Display*, unsigned, int, unsigned long)>("XTestFakeButtonEvent");
    if (!motion || !button) return false;
    motion(FDisplay, -1, x, y, 0);
    button(FDisplay, 1, True, 0);
    button(FDisplay, 1, False, 0);
    XSync(FDisplay, False);
    return true;
}

bool TXServer::Key(unsigned long keysym, bool down) const
{
    const auto key = TestExtension<int (*)(Display*, unsigned, int, unsigned long)>("XTestFakeKeyEvent");
    const unsigned code = XKeysymToKeycode(FDisplay, keysym);
    if (!key || code == 0) return false;
    key(FDisplay, code, down, 0);
    XSync(FDisplay, False);
    return true;
}

void TXServer::BringToFront(Window window) const
{
    XRaiseWindow(FDisplay, window);
    if (WindowManagerRuns()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern("_NET_ACTIVE_WINDOW");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // asked for by the user, through a pager or a taskbar
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(FDisplay, Root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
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
    const long strut[12] = {0, 0, 0, height, 0, 0, 0, 0, 0, 0, 0, width - 1};
    XChangeProperty(FDisplay, panel, Intern("_NET_WM_STRUT_PARTIAL"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut), 12);
    XMapRaised(FDisplay, panel);
    XSync(FDisplay, False);
    return panel;
}

Window NativeWindowOf(TWinControl& control) { return static_cast<Window>(GetX11Window(control.Handle())); }

bool ProcessUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Application->ProcessMessages();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
