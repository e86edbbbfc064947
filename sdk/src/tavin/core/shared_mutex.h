#pragma once
// tavin::Shared_mutex: the reader/writer mutex of messages, components and
// subjects. An uncontended lock or unlock, shared or exclusive, is one
// atomic operation on one word, inline; threads that must wait sleep on
// that word (a futex) and are all woken when it is released.
// A waiting writer goes before new readers, so a steady stream of readers
// cannot starve it; in turn a thread holding a shared lock must not ask for
// a second one on the same mutex (it would wait behind a waiting writer).
// An unlock touches the word no more once it has released it (the wake-up
// only names its address), so a mutex may be destroyed by the next owner
// as soon as that one has it.
//
// Meets the standard SharedMutex requirements: lock it through
// std::shared_lock, std::unique_lock or std::lock_guard.

#include <atomic>
#include <cstdint>

namespace tavin {

class Shared_mutex {
public:
    Shared_mutex() noexcept = default;
    Shared_mutex(const Shared_mutex&) = delete;
    Shared_mutex& operator=(const Shared_mutex&) = delete;

    void lock() noexcept {
        std::uint32_t expected = 0;
        if (!state_.compare_exchange_strong(expected, writer, std::memory_order_acquire, std::memory_order_relaxed))
            lock_contended();
    }
    bool try_lock() noexcept {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        while (is_free(state))
            if (state_.compare_exchange_weak(state, acquired_by_writer(state), std::memory_order_acquire,
                                             std::memory_order_relaxed))
                return true;
        return false;
    }
    void unlock() noexcept {
        std::uint32_t expected = writer;
        if (!state_.compare_exchange_strong(expected, 0, std::memory_order_release, std::memory_order_relaxed))
            unlock_contended();
    }

    void lock_shared() noexcept {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        if (!admits_reader(state) || !state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire,
                                                                   std::memory_order_relaxed))
            lock_shared_contended();
    }
    bool try_lock_shared() noexcept {
        std::uint32_t state = state_.load(std::memory_order_relaxed);
        while (admits_reader(state))
            if (state_.compare_exchange_weak(state, state + 1, std::memory_order_acquire, std::memory_order_relaxed))
                return true;
        return false;
    }
    void unlock_shared() noexcept {
        const std::uint32_t before = state_.fetch_sub(1, std::memory_order_release);
        // The last reader out wakes whoever waits: a writer, or readers
        // held back by a writer that has not yet taken the lock.
        if ((before & readers) == 1 && (before & (writers_waiting | readers_waiting)) != 0) wake_all();
    }

private:
    // The word: the reader count in the low bits, then whether a writer
    // holds the lock, whether a writer waits (new readers stay out) and
    // whether readers sleep. The waiting bits are set only while the lock
    // is held, or, for a waiting writer's, until a writer takes it.
    static constexpr std::uint32_t readers = (1u << 29) - 1;
    static constexpr std::uint32_t writer = 1u << 29;
    static constexpr std::uint32_t writers_waiting = 1u << 30;
    static constexpr std::uint32_t readers_waiting = 1u << 31;

    static constexpr bool is_free(std::uint32_t state) noexcept { return (state & (readers | writer)) == 0; }
    static constexpr bool admits_reader(std::uint32_t state) noexcept {
        return (state & (writer | writers_waiting)) == 0 && (state & readers) != readers;
    }
    // The word once a writer takes a free lock: other waiting writers set
    // their bit again when they find it held.
    static constexpr std::uint32_t acquired_by_writer(std::uint32_t state) noexcept {
        return writer | (state & readers_waiting);
    }

    void lock_contended() noexcept;
    void unlock_contended() noexcept;
    void lock_shared_contended() noexcept;
    void wake_all() noexcept;

    std::atomic<std::uint32_t> state_{0};
};

} // namespace tavin
