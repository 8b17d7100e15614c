// Showing a window surface's back buffer through X shared memory.
//
// Mesa's software EGL sends every swapped frame to the X server inside the protocol stream: a 1024 x 768 frame
// is 3 MB copied through the socket and parsed by the server, which costs more than drawing a simple frame.
// This presenter reads the back buffer of the current context into a shared-memory image and has the server
// copy it from there. The back buffer is left as it was, so the swap preserves it.
//
// Whenever the way is not open (no shared memory on the server, a visual other than 24-bit true colour, a
// core-profile context, a driver that cannot read rows top first, a failed put), Present answers false and
// the caller swaps through the driver; after such a failure it keeps answering false. The back buffer's size is
// never probed: the driver sizes it from the window at its own swap, so Present also answers false until a
// driver's swap has been noted (DriverSwapped) and whenever the window's size has changed since.
#pragma once

#include <cstdint>
#include <memory>

class TShmPresenter {
public:
    // ANativeDisplay is the Xlib display the window lives on.
    TShmPresenter(void* ANativeDisplay, unsigned long AWindow);
    ~TShmPresenter();
    TShmPresenter(const TShmPresenter&) = delete;
    TShmPresenter& operator=(const TShmPresenter&) = delete;

    // Copies the current context's back buffer to the window. Returns before the server has finished; the next
    // call or the destructor waits for it.
    bool Present();
    // Asks the server for the window's size as a frame begins; the frame's Present reads the answer, which has come
    // while the frame was drawn, where it would otherwise wait for a round trip.
    void AskSize();
    // Called after each swap through the driver. With ANoteSize the window's size is noted (a round trip): the
    // driver's next frame has it, so later frames of that size may come here. Without, it is forgotten.
    void DriverSwapped(bool ANoteSize);
    // False once the way is known to be closed.
    bool MayPresent() const;

private:
    struct TState;
    std::unique_ptr<TState> F;
};
