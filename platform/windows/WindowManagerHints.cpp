// What the window manager reads of the application's windows beyond what Qt tells it.
#include "Windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

bool SetTransientForGroup(HWND Wnd)
{
    auto* display = static_cast<Display*>(GetX11Display());
    const uint64_t window = GetX11Window(Wnd);
    if (!display || !window) return false;
    XSetTransientForHint(display, static_cast<::Window>(window), DefaultRootWindow(display));
    XFlush(display);
    return true;
}
