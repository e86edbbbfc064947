#pragma once
// "Nothing happens within X": the one place where a test waits for
// something NOT to happen. Such a check can only ever watch a window, so
// prefer a sentinel (a later event that the wrong one would have come
// before) and use this only where no sentinel exists. The window is long
// enough for a wrong delivery on a busy machine to show in most runs; a
// pass proves only that nothing came within it.

#include <chrono>
#include <thread>

namespace tavin::test {

// How long an absence check watches unless it says otherwise.
inline constexpr std::chrono::milliseconds absence_window{200};

// Whether `happened` stayed false for the whole window (checked every
// millisecond and once more at its end).
template <typename Condition>
bool nothing_within(Condition happened, std::chrono::steady_clock::duration window = absence_window) {
    using namespace std::chrono_literals;
    const auto end = std::chrono::steady_clock::now() + window;
    while (std::chrono::steady_clock::now() < end) {
        if (happened()) return false;
        std::this_thread::sleep_for(1ms);
    }
    return !happened();
}

} // namespace tavin::test
