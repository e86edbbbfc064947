#pragma once
// Termination_signals: SIGINT and SIGTERM taken by a waiting thread instead
// of a signal handler. The constructor blocks both in the calling thread,
// so every thread started afterwards inherits the block and a signal stays
// pending until `wait` takes it; make it first in main, before any thread.

#include <csignal>

namespace tavin::app::qel {

class Termination_signals {
public:
    // Blocks both for good: a second signal during shut-down stays pending
    // instead of ending the process half-way.
    Termination_signals();

    Termination_signals(const Termination_signals&) = delete;
    Termination_signals& operator=(const Termination_signals&) = delete;

    // Waits until SIGINT or SIGTERM arrives (or is pending) and returns it.
    int wait() const;

    // The two signals, for a thread that waits on them otherwise.
    const sigset_t& signals() const noexcept { return signals_; }

private:
    sigset_t signals_;
};

} // namespace tavin::app::qel
