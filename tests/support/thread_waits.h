#pragma once
// Tells when another thread of this process has come to wait on a lock: a
// sentinel for tests that must hold a thread at a mutex the code under test
// holds, where sleeping "long enough" only makes the race likely.

#include <sys/types.h>

#include <chrono>

namespace tavin::test {

// The kernel id of the calling thread.
pid_t this_thread_id();

// Whether the thread (of this process) came to sleep in a futex wait, as a
// mutex or condition variable does, within the time. Read from
// /proc/self/task/<id>/syscall; false where that cannot be read.
bool waits_on_futex(pid_t thread, std::chrono::milliseconds within = std::chrono::seconds(10));

} // namespace tavin::test
