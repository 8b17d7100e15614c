/*
 * Reads and moves the X server's keyboard focus through Xlib, and drops native client messages
 * that would hand the keyboard to a hidden window. X11KeyboardFocus walks from the focus window up
 * its parents; X11GiveKeyboard either sets the server's focus itself or sends the window manager
 * an activation request through the root window. DeclineKeyboardOffersToHiddenWindows installs a
 * native event filter owned by the Qt application that swallows activation and take-focus messages
 * for a top-level widget that is not visible. All three need the display from GetX11Display and do
 * nothing without it.
 */
#include "KeyboardFocus.h"

#include "Windows.h"

#include <QtCore/QAbstractNativeEventFilter>
#include <QtCore/QCoreApplication>
#include <QtWidgets/QWidget>

// After the other headers: X11 names clash with theirs.
#include <X11/Xlib.h>
#include <xcb/xcb.h>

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
        // A failed query ends the walk, keeping the windows found so far.
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        // The root itself is not listed: the last window pushed is the root's child, which is the
        // window manager's frame where one runs.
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
    // With no window manager, nobody answers an activation request, so the server's focus is set
    // directly. If the window becomes unviewable, RevertToParent passes the focus to its parent.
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
    // The window manager listens for activation requests on the root window with these event
    // masks.
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

namespace {

class TKeyboardOfferFilter : public QObject, public QAbstractNativeEventFilter {
public:
    TKeyboardOfferFilter(Display* Display, QObject* Owner)
        : QObject(Owner), FProtocols(XInternAtom(Display, "WM_PROTOCOLS", False)),
          FTakeFocus(XInternAtom(Display, "WM_TAKE_FOCUS", False)),
          FActivate(XInternAtom(Display, "_NET_ACTIVE_WINDOW", False))
    {
    }

    bool nativeEventFilter(const QByteArray& Type, void* Message, qintptr*) override
    {
        if (Type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(Message);
        // The top bit of response_type marks an event that another client sent. Masking it off
        // lets both sent and server-made client messages match.
        if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->format != 32) return false;
        const bool focusing = message->type == FActivate ||
                              (message->type == FProtocols && message->data.data32[0] == FTakeFocus);
        const QWidget* window = QWidget::find(message->window);
        // Returning true drops the message before Qt sees it, so Qt does not make the hidden
        // window its active one. Messages for visible windows, and for windows Qt does not know,
        // pass on.
        return focusing && window && window->isWindow() && !window->isVisible();
    }

private:
    const ::Atom FProtocols, FTakeFocus, FActivate;
};

} // namespace

void DeclineKeyboardOffersToHiddenWindows()
{
    auto* display = static_cast<Display*>(GetX11Display());
    QCoreApplication* application = QCoreApplication::instance();
    if (!display || !application) return;
    // The filter is a child of the application object, which deletes it.
    application->installNativeEventFilter(new TKeyboardOfferFilter(display, application));
}
