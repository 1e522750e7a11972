#pragma once

#include "support/HangLimit.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>

#include <chrono>

namespace tl::testing {

// Runs the window's events and the scheduler's due work until `done` holds; false when it still
// does not after the hang limit. Work from a worker comes back through either, an import through
// the event loop and a save through the scheduler, so waiting on one alone misses the other.
template <class Done> bool settleUntil(ManualScheduler& scheduler, Done&& done)
{
    const auto giveUp = std::chrono::steady_clock::now() + hangLimit;
    for (;;) {
        QCoreApplication::processEvents();
        scheduler.runAll();
        QCoreApplication::processEvents();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > giveUp) return false;
        // Back at once when a worker posts to the scheduler; an event waits at most this long.
        scheduler.waitForWork(std::chrono::milliseconds(5));
    }
}

} // namespace tl::testing
