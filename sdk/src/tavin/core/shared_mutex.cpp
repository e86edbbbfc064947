#include "tavin/core/shared_mutex.h"

#include <climits>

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

// Takes the lock for a thread that could not at once: `admits` tells from
// the word whether it may take it now and `taken` gives the word once it
// has. Otherwise it spins a while, then sets `waiting` and sleeps until
// the word changes: the lock is held then (or waited for by a writer that
// will take it), and the release that frees it sees the bit and wakes
// every sleeper.
template <typename Admits, typename Taken>
void take_contended(std::atomic<std::uint32_t>& state, Admits admits, Taken taken, std::uint32_t waiting) noexcept {
    int spins = 0;
    for (;;) {
        std::uint32_t seen = state.load(std::memory_order_relaxed);
        if (admits(seen)) {
            if (state.compare_exchange_weak(seen, taken(seen), std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        if (spins < spins_before_sleep) {
            ++spins;
            cpu_relax();
            continue;
        }
        if ((seen & waiting) == 0 && !state.compare_exchange_weak(seen, seen | waiting, std::memory_order_relaxed))
            continue;
        // Returns at once when the word no longer reads so; a spurious
        // return only costs another look.
        syscall(SYS_futex, word(state), FUTEX_WAIT_PRIVATE, seen | waiting, nullptr, nullptr, 0);
        spins = 0;
    }
}

} // namespace

void Shared_mutex::lock_contended() noexcept {
    // Held: new readers stay out once the bit is set.
    take_contended(state_, is_free, acquired_by_writer, writers_waiting);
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
    // A writer holds the lock or waits for it (or, never in practice, the
    // reader count is full: the last reader out wakes us then).
    take_contended(state_, admits_reader, [](std::uint32_t state) { return state + 1; }, readers_waiting);
}

void Shared_mutex::wake_all() noexcept {
    syscall(SYS_futex, word(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace tavin
