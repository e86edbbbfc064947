#include "tavin/core/shared_mutex.h"

#include <climits>
#include <thread>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "tavin/core/cpu_relax.h"

namespace tavin {
namespace {

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Checks of the word before a waiter goes to sleep: a lock held for a
// moment is cheaper to wait for awake.
constexpr int spins_before_sleep = 100;

std::uint32_t* word(std::atomic<std::uint32_t>& state) noexcept { return reinterpret_cast<std::uint32_t*>(&state); }

} // namespace

void Shared_mutex::lock_contended() noexcept {
    int spins = 0;
    for (;;) {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        if (is_free(state)) {
            if (state_.compare_exchange_weak(state, acquired_by_writer(state), std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return;
            continue;
        }
        if (spins < spins_before_sleep) {
            ++spins;
            cpu_relax();
            continue;
        }
        // Held: new readers stay out from now on, and the release wakes us.
        if ((state & writers_waiting) == 0 &&
            !state_.compare_exchange_weak(state, state | writers_waiting, std::memory_order_relaxed))
            continue;
        wait(state | writers_waiting);
        spins = 0;
    }
}

void Shared_mutex::unlock_contended() noexcept {
    std::uint32_t state = state_.load(std::memory_order_relaxed);
    // Keeps a waiting writer's bit, so that the readers woken here do not
    // go before it.
    while (!state_.compare_exchange_weak(state, state & writers_waiting, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
    if ((state & (writers_waiting | readers_waiting)) != 0) wake_all();
}

void Shared_mutex::lock_shared_contended() noexcept {
    int spins = 0;
    for (;;) {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        if (admits_reader(state)) {
            if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        if ((state & readers) == readers) {
            // As many readers as the word counts: one of them leaves soon.
            std::this_thread::yield();
            continue;
        }
        if (spins < spins_before_sleep) {
            ++spins;
            cpu_relax();
            continue;
        }
        // A writer holds the lock or waits for it; its unlock wakes us.
        if ((state & readers_waiting) == 0 &&
            !state_.compare_exchange_weak(state, state | readers_waiting, std::memory_order_relaxed))
            continue;
        wait(state | readers_waiting);
        spins = 0;
    }
}

void Shared_mutex::wake_all() noexcept {
    syscall(SYS_futex, word(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void Shared_mutex::wait(std::uint32_t state) noexcept {
    // Returns at once when the word no longer reads `state`; a spurious
    // return only costs another look.
    syscall(SYS_futex, word(state_), FUTEX_WAIT_PRIVATE, state, nullptr, nullptr, 0);
}

} // namespace tavin
