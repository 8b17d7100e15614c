// What the window manager reads of the application's windows beyond what Qt tells it.
#include "Windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// Marks the window as transient for the root window, which window managers read as belonging to
// the whole application group rather than to one window. Returns false when there is no X11
// display or the handle has no native X window.
bool SetTransientForGroup(HWND Wnd)
{
    auto* display = static_cast<Display*>(GetX11Display());
    const uint64_t window = GetX11Window(Wnd);
    if (!display || !window) return false;
    XSetTransientForHint(display, static_cast<::Window>(window), DefaultRootWindow(display));
    XFlush(display);
    return true;
}

bool WindowManagerRuns()
{
    auto* display = static_cast<Display*>(GetX11Display());
    if (!display) return false;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Only a root property of type WINDOW, 32-bit format and exactly one item counts as an
    // announcement.
    const bool announced =
        XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False),
                           0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1;
    // Data may be returned even when the checks fail, so it is freed whenever it is set.
    if (data) XFree(data);
    return announced;
}
