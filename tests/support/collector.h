#pragma once
// Collects items that other threads hand over (messages a node receives,
// events a signal publishes) and lets a test wait for them, bounded.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <vector>

namespace tavin::test {

template <typename Item>
class Collector {
public:
    void put(const Item& item) {
        {
            std::lock_guard lock(mutex_);
            items_.push_back(item);
        }
        changed_.notify_all();
    }
    // What came once there are at least `count` items, or after the
    // timeout (10 s unless given). To check that nothing more arrives, wait
    // for one more than expected with a short timeout.
    std::vector<Item> wait_for(std::size_t count,
                               std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return items_.size() >= count; });
        return items_;
    }
    std::vector<Item> items() {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Item> items_;
};

} // namespace tavin::test
