// Runs the message loop in a test until something has happened, waiting for messages in between.
#pragma once

#include "Forms.h"
#include "Windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

// How long a test waits for what comes in its own time (a window manager's answer, a paint, a timer, a window the
// X server maps) before it fails: long enough for the busiest machine the tests run on, so that only what never
// comes fails. What comes passes as soon as it comes.
inline constexpr std::chrono::milliseconds cWaitLimit = std::chrono::seconds(20);

// Handles messages until the condition holds; fails, naming the time waited, when it does not within the limit.
// Between rounds it waits in WaitMessage for the next message or event, or for a short tick of its own: a condition
// on what other programs do (the X server's windows as the window manager leaves them) is looked at again at each.
template <class F>
::testing::AssertionResult ProcessUntil(F ACondition, std::chrono::milliseconds ALimit = cWaitLimit)
{
    const auto deadline = std::chrono::steady_clock::now() + ALimit;
    const HWND tick = AllocateHWnd([](TMessage&) {});
    SetTimer(tick, 1, 20);
    Application->ProcessMessages();
    bool held = ACondition();
    while (!held && std::chrono::steady_clock::now() < deadline) {
        WaitMessage();
        Application->ProcessMessages();
        held = ACondition();
    }
    DeallocateHWnd(tick);
    if (held) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the condition did not hold within " << ALimit.count() << " ms";
}

// The limit in milliseconds, for the checks that something does not happen within a span (a timer that must not
// fire again).
template <class F> ::testing::AssertionResult ProcessUntil(F ACondition, uint32_t ALimitMilliseconds)
{
    return ProcessUntil(ACondition, std::chrono::milliseconds(ALimitMilliseconds));
}
