#pragma once
// Polls a condition for tests that wait on other threads.

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

namespace tavin::test {

// Whether the condition became true within the time (checked every
// millisecond).
template <typename Condition>
bool eventually(Condition condition, std::chrono::steady_clock::duration within) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Within five seconds.
template <typename Condition>
bool eventually(Condition condition) {
    return eventually(std::move(condition), std::chrono::seconds(5));
}

// Lets go of the object and waits until no one else holds it (five seconds
// at most): for objects that a delivery on a pool thread may still hold,
// so that they go before the test does. Whether they went.
template <typename T>
bool release_and_wait(std::shared_ptr<T>& object) {
    const std::weak_ptr<T> watched = object;
    object.reset();
    return eventually([&] { return watched.expired(); });
}

// Waits until at most `owners` references to `shared` are left (five
// seconds at most). For the thread pool at the end of a test: an object
// that a pool thread lets go of is destroyed on that thread and drops its
// own pool reference last, after a weak reference to it has expired; were
// that the pool's last owner, the pool would go on one of its own threads
// while the process exits. Whether it came to that.
template <typename T>
bool owners_at_most(const std::shared_ptr<T>& shared, long owners) {
    return eventually([&] { return shared.use_count() <= owners; });
}

} // namespace tavin::test
