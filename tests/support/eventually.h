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

} // namespace tavin::test
