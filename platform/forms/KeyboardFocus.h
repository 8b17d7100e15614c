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
// From now on the application takes no keyboard focus for a window it has hidden since the focus was asked for it: a
// window shown and hidden again at once (BringToFront asks the window manager to activate it) or before the window
// manager offered it the keyboard (WM_TAKE_FOCUS). Qt makes the window its active one on either message alone, even
// on its own request to the window manager as it comes back through the root window: a hidden window would stay
// active while the X server leaves the keys with the window that had them, which then has them without Qt hearing
// of it (no focus event comes, the focus did not move), and no key the user types would reach a control.
void DeclineKeyboardOffersToHiddenWindows();
