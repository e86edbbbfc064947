/*
 * Out-of-line helpers for the Executor template: per-thread state, log lines, worker start-up and
 * a polling wait. The constructor calls start_worker once per worker and keeps the runners; stop()
 * later destroys them in reverse order. wait_idle passes its idle check to wait_until.
 */
#include "tavin/util/exec/executor.h"

#include <algorithm>
#include <thread>

#include <sys/resource.h>

#include "tavin/log/entry.h"
#include "tavin/run/simple_blocking_runnable.h"

namespace tavin::util::exec::detail {

// Each thread gets its own context, built on its first call here, so it needs no lock; the
// reference must not outlive that thread.
Worker_context& worker_context() noexcept {
    thread_local Worker_context context;
    return context;
}

// Counts for the calling thread alone, so only readings taken on one thread can be compared. A
// failed query also gives 0.
std::uint64_t involuntary_switches() noexcept {
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0) return 0;
    return static_cast<std::uint64_t>(usage.ru_nivcsw);
}

void log_workers_started(std::size_t workers) {
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Executor: %s blocking runnables are started."), std::to_string(workers)));
}

void log_workers_stopping(std::size_t workers) {
    log::Entry(log::Severity::Debug)
        .write(format(Text::format("Executor: Stopping %s blocking runnables..."), std::to_string(workers)));
}

void log_task_failure(const char* what) noexcept {
    try {
        log::Entry(log::Severity::Warning).write(format(Text::format("Executor: task failed: %s"), what));
    } catch (...) {
        // A failure to log must not take the worker down.
    }
}

std::unique_ptr<run::Runnable_runner> start_worker(ext::bst::asio::Io_service_context& pool,
                                                   std::function<void()> step) {
    // Period 0: the worker steps again as soon as a step returns; the step
    // itself waits for a task.
    return pool.make_runner(run::make_simple_blocking_runnable(std::move(step), 0.0), 1);
}

// The condition is checked before the clock, so a zero `within` still gets one look, and a last
// look follows the final sleep.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds within) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + within;
    auto pause = std::chrono::microseconds(20);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(pause);
        // Sleeps run 20, 40, 80, 160, 320, 640, then 1000 us, so a return can overrun the deadline
        // by about one pause.
        pause = std::min(pause * 2, std::chrono::microseconds(1000));
    }
    return true;
}

} // namespace tavin::util::exec::detail
