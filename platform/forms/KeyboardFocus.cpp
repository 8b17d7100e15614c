#include "KeyboardFocus.h"

#include "Windows.h"

#include <X11/Xlib.h>

std::vector<uint64_t> X11KeyboardFocus()
{
    std::vector<uint64_t> windows;
    auto* display = static_cast<Display*>(GetX11Display());
    if (!display) return windows;
    ::Window window = 0;
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    // PointerRoot (1) and None (0): no window of its own has the keys.
    while (window > PointerRoot) {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (window == root) break;
        windows.push_back(window);
        window = parent;
    }
    return windows;
}

void X11GiveKeyboard(uint64_t Window)
{
    auto* display = static_cast<Display*>(GetX11Display());
    if (!display || !Window) return;
    if (!WindowManagerRuns()) {
        XSetInputFocus(display, static_cast<::Window>(Window), RevertToParent, CurrentTime);
        XFlush(display);
        return;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<::Window>(Window);
    event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // asked by the application
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}
