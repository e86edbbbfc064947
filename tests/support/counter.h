#pragma once
// A counter that other threads raise and a test waits on, bounded, so a
// broken test fails instead of hanging.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavin::test {

class Counter {
public:
    void add() {
        // Notified under the lock: a waiter may destroy the counter next.
        std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    // Whether the count reached `count` within 20 s.
    bool wait_for(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return count_ >= count; });
    }
    int value() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

} // namespace tavin::test
