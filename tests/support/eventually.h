#pragma once
// Polls a condition for tests that wait on other threads.

#include <chrono>
#include <thread>

namespace tavin::test {

// Whether the condition became true within five seconds (checked every
// millisecond).
template <typename Condition>
bool eventually(Condition condition) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace tavin::test
