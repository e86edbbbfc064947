#pragma once
// tavin::futex_wait, tavin::futex_wake: the kernel's wait on a 32-bit word,
// for waits that must sleep at once. libstdc++ 12's atomic waits and
// semaphores yield first and, once those yields took a few microseconds
// (they do whenever every core is busy), poll with growing sleeps, so a
// wake-up could go unseen for milliseconds.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace tavin {

// Sleeps while `word` reads `expected`, until a wake on it, a signal, or
// `within` has passed (negative: no limit). Returns at once when the word
// reads otherwise; may return spuriously: callers look again.
void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected,
                std::chrono::nanoseconds within = std::chrono::nanoseconds(-1)) noexcept;

// Wakes up to `count` threads sleeping on `word`. Uses only the word's
// address: the word may already be gone (a stray wake-up of whoever waits
// there later is a spurious return for it).
void futex_wake(std::atomic<std::uint32_t>& word, int count) noexcept;

} // namespace tavin
