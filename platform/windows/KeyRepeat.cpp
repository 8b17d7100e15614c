// How the X server tells the application about a key held down.
#include "Windows.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

bool MakeKeyRepeatDetectable()
{
    auto* display = static_cast<Display*>(GetX11Display());
    if (!display) return false;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
    XFlush(display);
    return supported;
}
