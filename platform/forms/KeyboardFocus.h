// Where the X server sends the keys: the window manager or the user moves the keyboard's focus at once, while the
// toolkit learns of it from events that may still wait in a busy program's queue.
#pragma once

#include <cstdint>
#include <vector>

// The X11 window that has the keyboard's focus and the windows it lies in, up to the root window's child (a window
// manager's frame); empty without an X server or while no window has the focus.
std::vector<uint64_t> X11KeyboardFocus();
// Gives the keyboard to the top-level X11 window now: through the window manager where one runs (its request to
// activate the window), else straight from the server. The request is stamped "now", not with the time of the last
// event the program saw: a focus the window manager handed on meanwhile (as a closed window's went on) carries a
// later time, and the server would pass over a focus asked for before it.
void X11GiveKeyboard(uint64_t Window);
