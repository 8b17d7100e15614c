/*
 * Emulates Win32-style windows and messages on top of Qt. A handle is a heap record with a
 * procedure, a parent and children, and it is bound to the message queue of the thread that
 * created it. Posted messages, pending paints and due timers collect in that queue. PeekMessage
 * hands them out posted messages first, then paints, then timers, and pumps Qt events in between;
 * DispatchMessage or SendMessage then call the procedure. One mutex guards the shared state, but
 * procedures, hooks and Qt processing run outside it, so each entry point rechecks the handle.
 * DestroyWindow marks a whole subtree, runs hooks and WM_DESTROY, then purges the queued work and
 * frees the records.
 */
#include "Windows.h"

#include "NativeWindows.h"
#include "SysUtils.h"

#include <QtCore/QAbstractEventDispatcher>
#include <QtCore/QCoreApplication>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtCore/QTimerEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

struct TThreadQueue;

} // namespace

struct TWindowHandle {
    TWndMethod Method;
    TWindowHandle* Parent = nullptr;
    // Entries are added by CreateWindowHandle; DestroyWindow removes the destroyed root from its
    // parent's list.
    std::vector<TWindowHandle*> Children;
    // The creating thread's queue: posts, paints and timers for this window land there whichever
    // thread issues them.
    TThreadQueue* Queue = nullptr;
    // A QPointer, so it reads null once the QWindow is deleted.
    QPointer<QWindow> Native;
    bool Invalid = false;    // a paint message is pending
    bool Destroying = false; // DestroyWindow has begun; no more queued messages
    int Dispatching = 0;     // procedure calls running: the record outlives them
    bool Dead = false;       // destroyed while a call was running; freed when the last one returns
};

namespace {

// Everything below is guarded by one lock; no window procedure, hook or Qt event processing runs under it.
std::mutex gLock;
// Handles created and not yet destroyed; Alive checks membership before a record is read.
std::unordered_set<HWND> gLive;
// Hooks are kept in registration order, and DestroyWindow runs them newest first.
std::vector<std::pair<int, TWindowDestroyHook>> gDestroyHooks;
// Ids count up from 1 and are not reused.
int gNextHookId = 1;
// Keyed by the upper-cased name.
std::map<std::string, uint32_t> gRegisteredMessages;
// Null means the monotonic clock; the atomic lets the source change without the lock.
std::atomic<TClockSource> gClock{nullptr};
// Per thread: the stamp of the message that DispatchMessage handled last on this thread.
thread_local uint32_t gMessageTime = 0;

// Due is set when Qt fires and cleared when PeekMessage hands out WM_TIMER, so several firings
// before the queue is read give one message.
struct TTimerRecord {
    HWND Wnd;
    uintptr_t ID;
    int QtId;
    bool Due;
};

// Lives on the queue's thread and turns Qt timer events into due entries.
class TTimerPump : public QObject {
public:
    explicit TTimerPump(TThreadQueue* Queue) : FQueue(Queue) {}

protected:
    void timerEvent(QTimerEvent* Event) override;

private:
    TThreadQueue* FQueue;
};

// The messages of one thread. Created when the thread first makes a window or looks at its queue; kept for
// the life of the process.
struct TThreadQueue {
    // Both are captured at construction, so the queue must be made on its own thread, as
    // CurrentQueue does.
    std::thread::id Owner = std::this_thread::get_id();
    QThread* Thread = QThread::currentThread();
    std::deque<TMsg> Posted;
    std::deque<HWND> Invalid;        // windows waiting for their paint message, in invalidation order
    std::vector<TTimerRecord> Timers;
    std::deque<int> Due;             // Qt ids of the timers that fell due, in that order
    TTimerPump* Pump = nullptr;      // made with the thread's first timer

    // WaitMessage checks this before blocking.
    bool Pending() const { return !Posted.empty() || !Invalid.empty() || !Due.empty(); }
    // Linear search by Qt id; null once the timer has been killed.
    TTimerRecord* FindTimer(int QtId)
    {
        for (TTimerRecord& timer : Timers)
            if (timer.QtId == QtId) return &timer;
        return nullptr;
    }
};

std::vector<TThreadQueue*> gQueues; // reachable to the end, like the threads' queues on the platform
thread_local TThreadQueue* gCurrentQueue = nullptr;

// Creates the queue lazily for the calling thread; only the registration in gQueues needs the
// lock.
TThreadQueue& CurrentQueue()
{
    if (!gCurrentQueue) {
        gCurrentQueue = new TThreadQueue;
        std::lock_guard<std::mutex> guard(gLock);
        gQueues.push_back(gCurrentQueue);
    }
    return *gCurrentQueue;
}

// Runs inside Qt event processing on the pump's thread. An id with no record, such as a timer of a
// destroyed window that could not be killed, is ignored.
void TTimerPump::timerEvent(QTimerEvent* Event)
{
    std::lock_guard<std::mutex> guard(gLock);
    TTimerRecord* timer = FQueue->FindTimer(Event->timerId());
    if (timer && !timer->Due) {
        timer->Due = true;
        FQueue->Due.push_back(timer->QtId);
    }
}

// Callers must hold gLock.
bool Alive(HWND Wnd) { return Wnd && gLive.count(Wnd) != 0; }

int64_t NowNanoseconds()
{
    const TClockSource source = gClock.load(std::memory_order_relaxed);
    return source ? source() : MonotonicNanoseconds();
}

// Wakes a thread that waits in WaitMessage for messages posted from another thread.
void WakeQueue(TThreadQueue* Queue)
{
    // The owning thread needs no wake, since WaitMessage checks Pending before it blocks.
    if (Queue->Owner == std::this_thread::get_id()) return;
    // Nothing is woken when the owner's thread has no event dispatcher.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(Queue->Thread))
        dispatcher->wakeUp();
}

// Runs a window procedure; the record stays until the call returns even if the window is destroyed by it.
LRESULT CallWindowMethod(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    // The caller has already counted the call in Dispatching under the lock. The guard undoes that
    // count even when the procedure throws, and frees a record that DestroyWindow marked Dead
    // meanwhile.
    struct TCallGuard {
        HWND Wnd;
        ~TCallGuard()
        {
            std::lock_guard<std::mutex> guard(gLock);
            if (--Wnd->Dispatching == 0 && Wnd->Dead) delete Wnd;
        }
    } callGuard{Wnd};
    // Result starts at 0, so a window without a procedure returns 0.
    TMessage message{Msg, WParam, LParam, 0};
    if (Wnd->Method) Wnd->Method(message);
    return message.Result;
}

void PumpQtEvents()
{
    // Does not wait for events; without an application it does nothing.
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Preorder, parent before children. Children already being destroyed are skipped because their own
// DestroyWindow handles them.
void CollectTree(HWND Wnd, std::vector<HWND>& Tree)
{
    Tree.push_back(Wnd);
    for (HWND child : Wnd->Children)
        if (!child->Destroying) CollectTree(child, Tree);
}

// Errors from destroy handlers are only printed, so destruction carries on.
void ReportDestroyFailure(const char* What)
{
    std::fprintf(stderr, "DestroyWindow: %s\n", What);
}

} // namespace

HWND CreateWindowHandle(HWND Parent, TWndMethod Method)
{
    TThreadQueue& queue = CurrentQueue();
    std::lock_guard<std::mutex> guard(gLock);
    // A stale parent, or one being destroyed, gets no new children and the call returns null.
    if (Parent && (!Alive(Parent) || Parent->Destroying)) return nullptr;
    auto* wnd = new TWindowHandle;
    wnd->Method = std::move(Method);
    wnd->Parent = Parent;
    wnd->Queue = &queue;
    if (Parent) Parent->Children.push_back(wnd);
    gLive.insert(wnd);
    return wnd;
}

// A parentless window on the calling thread's queue.
HWND AllocateHWnd(TWndMethod Method) { return CreateWindowHandle(nullptr, std::move(Method)); }

void DeallocateHWnd(HWND Wnd)
{
    if (Wnd) DestroyWindow(Wnd);
}

bool DestroyWindow(HWND Wnd)
{
    std::vector<HWND> tree;
    {
        std::lock_guard<std::mutex> guard(gLock);
        // A second call, for example from inside WM_DESTROY, returns false and does nothing.
        if (!Alive(Wnd) || Wnd->Destroying) return false;
        CollectTree(Wnd, tree);
        // Marking the whole tree first blocks posts, paints, timers and new children for all of it
        // while handlers run unlocked.
        for (HWND w : tree) w->Destroying = true;
    }
    // Parent first, every native window still there: the hooks (contexts drop their surfaces), then the
    // window's own WM_DESTROY. Destruction must go on whatever a handler does.
    for (HWND w : tree) {
        // The hook list is copied again for each window, so hooks that an earlier handler added or
        // removed apply to later windows.
        std::vector<TWindowDestroyHook> hooks;
        {
            std::lock_guard<std::mutex> guard(gLock);
            for (auto it = gDestroyHooks.rbegin(); it != gDestroyHooks.rend(); ++it) hooks.push_back(it->second);
        }
        try {
            for (const TWindowDestroyHook& hook : hooks) hook(w);
            // SendMessage, unlike DispatchMessage, still delivers to a window being destroyed.
            SendMessage(w, WM_DESTROY, 0, 0);
        } catch (const std::exception& e) {
            ReportDestroyFailure(e.what());
        } catch (...) {
            ReportDestroyFailure("unknown exception");
        }
    }
    std::vector<std::pair<TTimerPump*, int>> timersToKill;
    {
        std::lock_guard<std::mutex> guard(gLock);
        // Only the root is unlinked; its descendants' parents are in the tree as well.
        if (Wnd->Parent && !Wnd->Parent->Destroying) std::erase(Wnd->Parent->Children, Wnd);
        for (HWND w : tree) {
            TThreadQueue& queue = *w->Queue;
            std::erase_if(queue.Posted, [w](const TMsg& m) { return m.hwnd == w; });
            std::erase(queue.Invalid, w);
            std::erase_if(queue.Timers, [&](const TTimerRecord& t) {
                if (t.Wnd != w) return false;
                // Qt may reuse the id, so no stale due entry may remain.
                std::erase(queue.Due, t.QtId);
                timersToKill.emplace_back(queue.Pump, t.QtId);
                return true;
            });
            gLive.erase(w);
            // The record is freed now, or by TCallGuard when a running procedure call returns.
            if (w->Dispatching)
                w->Dead = true;
            else
                delete w;
        }
    }
    for (auto [pump, id] : timersToKill)
        if (pump->thread() == QThread::currentThread()) pump->killTimer(id);
    return true;
}

bool IsWindow(HWND Wnd)
{
    std::lock_guard<std::mutex> guard(gLock);
    return Alive(Wnd);
}

HWND GetParent(HWND Wnd)
{
    std::lock_guard<std::mutex> guard(gLock);
    return Alive(Wnd) ? Wnd->Parent : nullptr;
}

bool IsChild(HWND Parent, HWND Wnd)
{
    std::lock_guard<std::mutex> guard(gLock);
    if (!Alive(Parent) || !Alive(Wnd)) return false;
    // Walks up the ancestors, so grandchildren count; a window is not its own child.
    for (HWND w = Wnd->Parent; w; w = w->Parent)
        if (w == Parent) return true;
    return false;
}

int AddWindowDestroyHook(TWindowDestroyHook Hook)
{
    std::lock_guard<std::mutex> guard(gLock);
    gDestroyHooks.emplace_back(gNextHookId, std::move(Hook));
    // The returned id is what RemoveWindowDestroyHook takes; an unknown id removes nothing.
    return gNextHookId++;
}

void RemoveWindowDestroyHook(int Id)
{
    std::lock_guard<std::mutex> guard(gLock);
    std::erase_if(gDestroyHooks, [Id](const auto& entry) { return entry.first == Id; });
}

bool PostMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    // Stamped before the lock is taken. The message goes to the window's thread, not to the
    // caller's.
    const uint32_t stamp = GetTickCount();
    TThreadQueue* queue;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!Alive(Wnd) || Wnd->Destroying) return false;
        queue = Wnd->Queue;
        queue->Posted.push_back(TMsg{Wnd, Msg, WParam, LParam, stamp});
    }
    WakeQueue(queue);
    return true;
}

// Calls the procedure at once on the calling thread, whatever thread owns the window. It returns 0
// for a stale handle and still works during destruction.
LRESULT SendMessage(HWND Wnd, uint32_t Msg, WPARAM WParam, LPARAM LParam)
{
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!Alive(Wnd)) return 0;
        ++Wnd->Dispatching;
    }
    return CallWindowMethod(Wnd, Msg, WParam, LParam);
}

uint32_t RegisterWindowMessage(const std::string& Name)
{
    std::lock_guard<std::mutex> guard(gLock);
    const std::string key = UpperCase(Name);
    auto it = gRegisteredMessages.find(key);
    if (it != gRegisteredMessages.end()) return it->second;
    // Ids are handed out in order: the third new name gets RegisteredMessageFirst + 2. Once past
    // 0xFFFF, the call returns 0 and records nothing.
    const auto id = static_cast<uint32_t>(RegisteredMessageFirst + gRegisteredMessages.size());
    if (id > 0xFFFF) return 0; // the range is full
    gRegisteredMessages.emplace(key, id);
    return id;
}

// 0 until DispatchMessage has run on this thread.
uint32_t GetMessageTime() { return gMessageTime; }

namespace {

// True for a window whose top-level window is shown but not on the screen (minimised, or unmapped by the
// window manager): its paint would draw nothing, and Qt's expose repaints it when it is back.
bool OffScreen(HWND Wnd)
{
    QWindow* top = Wnd->Native.data();
    // A window without a native window counts as on screen, so it still gets painted.
    if (!top) return false;
    while (top->parent()) top = top->parent();
    return top->isVisible() && !top->isExposed();
}

bool TakePosted(TThreadQueue& Queue, TMsg& Msg)
{
    if (Queue.Posted.empty()) return false;
    Msg = Queue.Posted.front();
    Queue.Posted.pop_front();
    return true;
}

} // namespace

// Does not block. Order: posted messages, a Qt event pump, posted messages again, paints, then
// timers. Returns false when nothing is left.
bool PeekMessage(TMsg& Msg)
{
    TThreadQueue& queue = CurrentQueue();
    {
        // Posted messages go before input: Qt's events wait until none is left.
        std::lock_guard<std::mutex> guard(gLock);
        if (TakePosted(queue, Msg)) return true;
    }
    // Qt handlers run here and may post, invalidate or fire timers.
    PumpQtEvents();
    std::lock_guard<std::mutex> guard(gLock);
    if (TakePosted(queue, Msg)) return true; // posted by an event handler just now
    // Paint and timer messages exist only while no posted message waits, and carry the time they are taken.
    while (!queue.Invalid.empty()) {
        HWND wnd = queue.Invalid.front();
        queue.Invalid.pop_front();
        if (!wnd->Invalid) continue;
        // The flag is cleared before the screen check, so an off-screen paint is dropped, not
        // deferred; a later InvalidateRect queues it again.
        wnd->Invalid = false;
        if (OffScreen(wnd)) continue;
        Msg = TMsg{wnd, WM_PAINT, 0, 0, GetTickCount()};
        return true;
    }
    while (!queue.Due.empty()) {
        TTimerRecord* timer = queue.FindTimer(queue.Due.front());
        queue.Due.pop_front();
        // Skips ids whose timer was killed.
        if (!timer || !timer->Due) continue;
        timer->Due = false;
        // WParam carries the caller's timer ID, not Qt's id.
        Msg = TMsg{timer->Wnd, WM_TIMER, timer->ID, 0, GetTickCount()};
        return true;
    }
    return false;
}

LRESULT DispatchMessage(const TMsg& Msg)
{
    {
        std::lock_guard<std::mutex> guard(gLock);
        // Unlike SendMessage, messages for a window being destroyed are dropped.
        if (!Alive(Msg.hwnd) || Msg.hwnd->Destroying) return 0;
        ++Msg.hwnd->Dispatching;
    }
    gMessageTime = Msg.time;
    return CallWindowMethod(Msg.hwnd, Msg.message, Msg.wParam, Msg.lParam);
}

void WaitMessage()
{
    TThreadQueue& queue = CurrentQueue();
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (queue.Pending()) return;
    }
    // Blocks until Qt receives an event, including a WakeQueue wake-up. Without an application it
    // returns at once.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

bool InvalidateRect(HWND Wnd)
{
    TThreadQueue* queue;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!Alive(Wnd) || Wnd->Destroying) return false;
        queue = Wnd->Queue;
        // Coalesced: a window already waiting for its paint gets no second entry.
        if (!Wnd->Invalid) {
            Wnd->Invalid = true;
            queue->Invalid.push_back(Wnd);
        }
    }
    WakeQueue(queue);
    return true;
}

bool KillTimer(HWND Wnd, uintptr_t IDEvent)
{
    TTimerPump* pump = nullptr;
    int qtId = 0;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!Alive(Wnd)) return false;
        TThreadQueue& queue = *Wnd->Queue;
        auto it = std::find_if(queue.Timers.begin(), queue.Timers.end(),
                               [&](const TTimerRecord& t) { return t.Wnd == Wnd && t.ID == IDEvent; });
        if (it == queue.Timers.end()) return false;
        pump = queue.Pump;
        qtId = it->QtId;
        std::erase(queue.Due, qtId); // Qt may hand the id out again
        queue.Timers.erase(it);
    }
    // The pump exists because a record exists only after SetTimer created it.
    if (pump->thread() == QThread::currentThread()) pump->killTimer(qtId);
    return true;
}

uintptr_t SetTimer(HWND Wnd, uintptr_t IDEvent, uint32_t Elapse)
{
    // Returns IDEvent on success and 0 on refusal: ID 0, no application, a stale or dying window,
    // or a call from another thread. Setting an existing ID replaces the old timer.
    if (IDEvent == 0 || !QCoreApplication::instance()) return 0;
    TThreadQueue* queue;
    {
        std::lock_guard<std::mutex> guard(gLock);
        if (!Alive(Wnd) || Wnd->Destroying) return 0;
        queue = Wnd->Queue;
        if (queue->Owner != std::this_thread::get_id()) return 0; // Qt timers belong to their thread
    }
    KillTimer(Wnd, IDEvent);
    if (!queue->Pump) queue->Pump = new TTimerPump(queue);
    // startTimer takes an int, so 0 becomes 1 ms and values above INT32_MAX are capped.
    const int interval = static_cast<int>(std::clamp<uint32_t>(Elapse, 1, INT32_MAX));
    const int qtId = queue->Pump->startTimer(interval, Qt::PreciseTimer);
    // Qt returns 0 when it cannot start the timer.
    if (qtId == 0) return 0;
    std::lock_guard<std::mutex> guard(gLock);
    queue->Timers.push_back(TTimerRecord{Wnd, IDEvent, qtId, false});
    return IDEvent;
}

// Milliseconds truncated to 32 bits, so the count wraps about every 49.7 days.
uint32_t GetTickCount() { return static_cast<uint32_t>(NowNanoseconds() / 1000000); }

bool QueryPerformanceCounter(int64_t& Count)
{
    Count = NowNanoseconds();
    return true;
}

bool QueryPerformanceFrequency(int64_t& Frequency)
{
    // The counter counts nanoseconds.
    Frequency = 1000000000;
    return true;
}

// Null restores the monotonic clock; tick counts and message stamps follow the source.
void SetClockSource(TClockSource Source) { gClock.store(Source); }

void Sleep(uint32_t Milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds)); }

void BindNativeWindow(HWND Wnd, QWindow* Window)
{
    std::lock_guard<std::mutex> guard(gLock);
    // Ignored for a stale handle.
    if (Alive(Wnd)) Wnd->Native = Window;
}

QWindow* NativeWindow(HWND Wnd)
{
    std::lock_guard<std::mutex> guard(gLock);
    return Alive(Wnd) ? Wnd->Native.data() : nullptr;
}

void* GetX11Display()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app) return nullptr;
    // Null when the platform is not X11.
    auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

uint64_t GetX11Window(HWND Wnd)
{
    QWindow* window = NativeWindow(Wnd);
    if (!window || !GetX11Display()) return 0;
    // winId may create the native X window.
    return static_cast<uint64_t>(window->winId());
}

bool SetWindowFullScreen(HWND Wnd, bool FullScreen)
{
    QWindow* window = NativeWindow(Wnd);
    if (!window) return false;
    Qt::WindowStates states = window->windowStates();
    // Only the full-screen flag changes; other states such as maximised stay.
    states.setFlag(Qt::WindowFullScreen, FullScreen);
    window->setWindowStates(states);
    return true;
}
