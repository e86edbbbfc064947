#pragma once
// Termination_watch: a thread that waits for SIGINT or SIGTERM (blocked by
// Termination_signals, so they stay pending until taken here) and calls the
// callback once, on its own thread. Destroying the watch ends the thread
// at once, whether a signal came or not.

#include <functional>
#include <thread>

#include "termination_signals.h"

namespace tavin::app::qel {

class Termination_watch {
public:
    Termination_watch(const Termination_signals& signals, std::function<void()> on_signal);
    ~Termination_watch();

    Termination_watch(const Termination_watch&) = delete;
    Termination_watch& operator=(const Termination_watch&) = delete;

private:
    void watch();

    std::function<void()> on_signal_;
    int signal_fd_;
    int stop_fd_;
    std::thread thread_;
};

} // namespace tavin::app::qel
