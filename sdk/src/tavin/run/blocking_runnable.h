#pragma once
// tavin::run::Blocking_runnable: repeats a step with a fixed pause between
// steps until stopped. The pause is cut into ticks (0.1 s with the usual
// tick length); a stop wakes the pause at once, so it takes effect as soon
// as the current step returns.
//
// The time between two steps is one period plus the duration of the step.
// A failing set-up, or an exception from set_up, step or tear_down, ends
// run() with a Warning line; the process goes on and the runnable can be
// run again. A stop from inside set_up, step or tear_down (the run's own
// thread) ends the loop once that hook returns, without waiting.

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/run/runnable.h"

namespace tavin::run {

namespace detail {

// Logs at Warning; a failure to log must not keep a runnable from ending.
inline void log_warning(const Text& text) noexcept {
    try {
        log::Entry(log::Severity::Warning).write(text);
    } catch (...) {
    }
}

inline void log_run_failure(const char* what) noexcept {
    try {
        log_warning(format(Text::format("Error while running the blocking runnable: %s"), what));
    } catch (...) {
    }
}

} // namespace detail

template <typename Base = Runnable, typename Mutex = std::mutex, typename Lock = std::unique_lock<std::mutex>,
          typename Condition = std::condition_variable>
class Blocking_runnable : public Base {
public:
    // First step at once (0) or after one period (1).
    static constexpr int start_at_once = 0;
    static constexpr int start_after_period = 1;

    // Throws Bad_cast_to when ceil(period / tick_length) is negative, not a
    // number or beyond 32 bits.
    Blocking_runnable(double period, double tick_length, int start_mode) : start_mode_(start_mode) {
        const double n = std::ceil(period / tick_length);
        if (!(n >= 0.0 && n <= 4294967295.0) || n != std::floor(n)) throw Bad_cast_to();
        ticks_ = static_cast<std::uint32_t>(n);
        tick_length_ = ticks_ == 0 ? 0.0 : period / n;
    }

    int type() const override { return Runnable::blocking; }

    void run() override {
        {
            Lock lock(mutex_);
            if (running_) return;
            keep_running_ = true;
            running_ = true;
            has_started_ = true;
            run_thread_ = std::this_thread::get_id();
            ++runs_;
            started_.notify_all();
            stopped_.notify_all();  // a stop waiting for an earlier run returns
        }
        try {
            if (!set_up()) {
                detail::log_warning(Text::format("Setting up the blocking runnable failed."));
            } else {
                if (start_mode_ == start_after_period) wait_one_period();
                while (keep_running()) {
                    step();
                    wait_one_period();
                }
            }
            tear_down();
        } catch (const std::exception& e) {
            detail::log_run_failure(e.what());
        } catch (...) {
            detail::log_run_failure("unknown exception");
        }
        Lock lock(mutex_);
        running_ = false;
        stopped_.notify_all();
    }

    // Returns at once when not running; otherwise after the step (or set-up)
    // in progress has returned, tear_down has run and run() has ended. A run
    // that begins meanwhile (another thread running the same object) is not
    // waited for: it began after the stop and needs a stop of its own.
    // Called on the run's own thread (from a hook), it returns at once.
    void stop() override {
        Lock lock(mutex_);
        keep_running_ = false;
        woken_.notify_all();
        // The run cannot end while this thread is inside it.
        if (running_ && run_thread_ == std::this_thread::get_id()) return;
        const std::uint64_t run = runs_;
        while (running_ && runs_ == run) stopped_.wait(lock);
    }

    // Waits until run() has begun at least once. Unlike waiting for
    // is_running(), this returns also when the loop has already ended.
    void wait_until_started() {
        Lock lock(mutex_);
        while (!has_started_) started_.wait(lock);
    }

    bool is_running() const {
        Lock lock(mutex_);
        return running_;
    }

    std::uint32_t ticks() const noexcept { return ticks_; }
    double tick_length() const noexcept { return tick_length_; }

protected:
    virtual bool set_up() { return true; }
    virtual void step() = 0;
    virtual void tear_down() {}

    // Whether run() should go on; false once stop() was asked.
    bool keep_running() const {
        Lock lock(mutex_);
        return keep_running_;
    }

    // Makes the loop end after the current step.
    void end_loop() {
        Lock lock(mutex_);
        keep_running_ = false;
    }

private:
    void wait_one_period() {
        if (ticks_ == 0) {
            std::this_thread::yield();
            return;
        }
        using Clock = std::chrono::steady_clock;
        const auto tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(tick_length_));
        Lock lock(mutex_);
        for (std::uint32_t i = 0; i < ticks_; ++i) {
            // Waits out the tick on the steady clock, whatever wakes the
            // condition early, unless a stop ends the pause.
            const auto end = Clock::now() + tick;
            for (auto left = tick; keep_running_ && left > Clock::duration::zero(); left = end - Clock::now()) {
                woken_.wait_for(lock, left);
            }
            if (!keep_running_) return;
        }
    }

    std::uint32_t ticks_ = 0;
    double tick_length_ = 0.0;
    int start_mode_ = start_at_once;
    mutable Mutex mutex_;
    bool keep_running_ = false;
    bool running_ = false;
    bool has_started_ = false;
    std::uint64_t runs_ = 0;  // runs begun so far
    std::thread::id run_thread_;  // of the latest run
    Condition started_;
    Condition stopped_;
    // Notified by stop(), to end the pause between steps.
    Condition woken_;
};

} // namespace tavin::run
