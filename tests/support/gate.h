#pragma once
// A gate that holds threads until the test opens it, counting how many are
// held at once; every wait is bounded, so a broken test fails instead of
// hanging.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace tavin::test {

class Gate {
public:
    static constexpr std::chrono::seconds patience{20};

    // Waits inside until the gate is open (20 s at most), then leaves;
    // whether it opened.
    bool pass() {
        std::unique_lock lock(mutex_);
        ++inside_;
        max_inside_ = std::max(max_inside_, inside_);
        changed_.notify_all();
        const bool opened = changed_.wait_for(lock, patience, [this] { return open_; });
        --inside_;
        return opened;
    }
    // Whether at least n threads were inside at once within 20 s.
    bool wait_inside(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, patience, [&] { return inside_ >= n; });
    }
    void open() {
        // Notified under the lock: a waiter may destroy the gate next.
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int max_inside() const {
        std::lock_guard lock(mutex_);
        return max_inside_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int inside_ = 0;
    int max_inside_ = 0;
    bool open_ = false;
};

} // namespace tavin::test
