#pragma once
// Polls a condition for tests that wait on other threads.

#include <chrono>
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

} // namespace tavin::test
