#include "tavin/core/shared_mutex.h"

#include <chrono>
#include <future>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <gtest/gtest.h>

namespace tavin {
namespace {

using namespace std::chrono_literals;

TEST(SharedMutex, ReadersShareAndExcludeWriters) {
    Shared_mutex mutex;
    std::shared_lock first(mutex);
    EXPECT_TRUE(mutex.try_lock_shared());
    EXPECT_FALSE(mutex.try_lock());
    mutex.unlock_shared();
    first.unlock();
    {
        std::lock_guard writer(mutex);
        EXPECT_FALSE(mutex.try_lock_shared());
    }
    EXPECT_TRUE(mutex.try_lock());
    mutex.unlock();
}

// A steady stream of readers must not starve a writer: once a writer
// waits, new readers wait behind it.
TEST(SharedMutex, WaitingWriterGoesBeforeNewReaders) {
    Shared_mutex mutex;
    std::shared_lock reader(mutex);
    int value = 0;
    auto writer = std::async(std::launch::async, [&] {
        std::lock_guard lock(mutex);
        value = 1;
    });
    // The writer is queued once a new reader is refused.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    bool refused = false;
    while (!refused && std::chrono::steady_clock::now() < deadline) {
        if (mutex.try_lock_shared())
            mutex.unlock_shared();
        else
            refused = true;
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(refused) << "a new reader still got in past the waiting writer";
    EXPECT_EQ(writer.wait_for(50ms), std::future_status::timeout) << "the writer ran beside a reader";
    reader.unlock();
    ASSERT_EQ(writer.wait_for(10s), std::future_status::ready);
    std::shared_lock after(mutex);
    EXPECT_EQ(value, 1);
}

} // namespace
} // namespace tavin
