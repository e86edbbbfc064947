#pragma once
// tavin::detail::Spin_lock: a lock for critical sections of a few
// instructions (copying or swapping one shared pointer). Taking it
// uncontended is one atomic exchange, releasing it one store, where a mutex
// costs two atomic operations and two calls. A waiter spins briefly, then
// yields its time slice, so a holder that was preempted gets to run.
//
// Never hold it across a call out, an allocation, a release of the last
// reference to anything, or anything that may block. Meets the standard
// Lockable requirements (std::lock_guard).
//
// Internal to core; do not include directly.

#include <atomic>
#include <thread>

#include "tavin/core/cpu_relax.h"

namespace tavin::detail {

class Spin_lock {
public:
    void lock() noexcept {
        if (!locked_.exchange(true, std::memory_order_acquire)) return;
        contended_lock();
    }
    bool try_lock() noexcept {
        return !locked_.load(std::memory_order_relaxed) && !locked_.exchange(true, std::memory_order_acquire);
    }
    void unlock() noexcept { locked_.store(false, std::memory_order_release); }

private:
    void contended_lock() noexcept {
        constexpr int spins_before_yield = 64;
        int spins = 0;
        do {
            // Wait on a plain load, so waiters do not fight over the line.
            while (locked_.load(std::memory_order_relaxed)) {
                if (spins < spins_before_yield) {
                    ++spins;
                    cpu_relax();
                } else {
                    std::this_thread::yield();
                }
            }
        } while (locked_.exchange(true, std::memory_order_acquire));
    }

    std::atomic<bool> locked_{false};
};

} // namespace tavin::detail
