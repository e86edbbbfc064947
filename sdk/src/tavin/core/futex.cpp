/*
 * Puts threads to sleep on a 32-bit word and wakes them through the Linux futex system call; the
 * private operations used match waiters and wakers only within one process.
 */
#include "tavin/core/futex.h"

#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavin {
namespace {

// The kernel reads the word as a plain 32-bit integer, so the atomic may add neither padding nor a
// lock.
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

std::uint32_t* address(std::atomic<std::uint32_t>& word) noexcept { return reinterpret_cast<std::uint32_t*>(&word); }

} // namespace

void futex_wait(std::atomic<std::uint32_t>& word, std::uint32_t expected, std::chrono::nanoseconds within) noexcept {
    if (within < std::chrono::nanoseconds::zero()) {
        syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
        return;
    }
    // The timeout is relative, and tv_nsec must stay below one second: 1.5 s becomes 1 and
    // 500000000.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(within);
    timespec relative{};
    relative.tv_sec = static_cast<time_t>(seconds.count());
    relative.tv_nsec = static_cast<long>((within - seconds).count());
    syscall(SYS_futex, address(word), FUTEX_WAIT_PRIVATE, expected, &relative, nullptr, 0);
}

void futex_wake(std::atomic<std::uint32_t>& word, int count) noexcept {
    syscall(SYS_futex, address(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

} // namespace tavin
