#include "KeyState.h"

#include "ControlWidget.h"
#include "VirtualKeys.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <array>

namespace {

std::array<bool, 256> gDown{};
// The window each key went down in: its release reaches that window alone. A key that answers a question (Return,
// Esc) goes down in the question's box and up in the window under it, once the box has gone; the window must not
// take it as a key of its own (the game's menu would open).
std::array<QPointer<QWidget>, 256> gDownIn{};
// The time of the press that put each key down: a key held down repeats its press, and where the X server sends no
// release between (detectable key repeat) nothing else marks the later presses as repeats.
std::array<quint64, 256> gDownAt{};

uint16_t ButtonKey(Qt::MouseButton Button)
{
    switch (Button) {
    case Qt::LeftButton: return VK_LBUTTON;
    case Qt::RightButton: return VK_RBUTTON;
    case Qt::MiddleButton: return VK_MBUTTON;
    default: return 0;
    }
}

// Follows a key or button event on its way to Object; true where it must go no further (a key's release in a window
// other than the one the key went down in).
bool Follow(QObject* Object, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto* key = static_cast<QKeyEvent*>(Event);
        const uint16_t vk = VirtualKeyOf(key);
        if (key->isAutoRepeat() || !vk) break;
        const bool press = Event->type() == QEvent::KeyPress;
        // Seen first on its way through the native window, then by each widget it is offered to: each sighting of
        // the press that put the key down has its time.
        if (press && gDown[vk & 0xFF] && key->timestamp() != gDownAt[vk & 0xFF]) break; // a repeat
        if (press) gDownAt[vk & 0xFF] = key->timestamp();
        gDown[vk & 0xFF] = press;
        if (!Object->isWidgetType()) break;
        QWidget* window = static_cast<QWidget*>(Object)->window();
        if (press) gDownIn[vk & 0xFF] = window;
        else if (gDownIn[vk & 0xFF] != window) return true;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        if (const uint16_t vk = ButtonKey(static_cast<QMouseEvent*>(Event)->button()))
            gDown[vk] = Event->type() != QEvent::MouseButtonRelease;
        break;
    case QEvent::ApplicationDeactivate:
        // The releases go to another program now.
        gDown.fill(false);
        gDownIn.fill(nullptr);
        break;
    default: break;
    }
    return false;
}

// Sees every key and button event before its widget does.
class TKeyStateFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override { return Follow(Object, Event); }
};

} // namespace

void TrackKeyState()
{
    // Goes with the Qt application; a later one gets its own.
    static QPointer<TKeyStateFilter> filter;
    auto* application = QCoreApplication::instance();
    if (!application || filter) return;
    filter = new TKeyStateFilter(application);
    application->installEventFilter(filter);
}

int16_t GetAsyncKeyState(int32_t VKey)
{
    TrackKeyState();
    if (VKey < 0 || VKey > 0xFF) return 0;
    return gDown[static_cast<size_t>(VKey)] ? static_cast<int16_t>(0x8000) : 0;
}

void FollowKeyState(QObject* Receiver, QEvent* Event) { Follow(Receiver, Event); }
