#include "tavin/core/shared_mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tavin {
namespace {

using namespace std::chrono_literals;

// Runs each body on its own thread; whether all ended within the time.
// Threads still running then are left behind (detached, holding what they
// use), so that a lost wake-up fails the test instead of hanging it.
bool run_all_within(std::vector<std::function<void()>> bodies, std::chrono::seconds within) {
    struct Finish {
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t ended = 0;
    };
    const auto finish = std::make_shared<Finish>();
    std::vector<std::thread> threads;
    for (auto& body : bodies)
        threads.emplace_back([finish, body = std::move(body)] {
            body();
            std::lock_guard lock(finish->mutex);
            ++finish->ended;
            finish->changed.notify_all();
        });
    bool ended = false;
    {
        std::unique_lock lock(finish->mutex);
        ended = finish->changed.wait_for(lock, within, [&] { return finish->ended == threads.size(); });
    }
    for (auto& thread : threads) ended ? thread.join() : thread.detach();
    return ended;
}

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

// Readers that slept behind a writer all get in together once it leaves.
TEST(SharedMutex, ReadersBlockedByAWriterShareTheLockAfterIt) {
    constexpr int reader_count = 6;
    struct Shared {
        Shared_mutex mutex;
        std::atomic<bool> held{false};
        std::atomic<int> waiting{0};
        std::atomic<int> inside{0};
    };
    const auto shared = std::make_shared<Shared>();
    std::vector<std::function<void()>> bodies;
    for (int i = 0; i < reader_count; ++i)
        bodies.emplace_back([shared] {
            while (!shared->held.load()) std::this_thread::yield();
            ++shared->waiting;
            std::shared_lock lock(shared->mutex);
            ++shared->inside;
            // Held until every reader is in: they must hold it at once.
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (shared->inside.load() < reader_count && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
        });
    bodies.emplace_back([shared] {
        shared->mutex.lock();
        shared->held = true;
        while (shared->waiting.load() < reader_count) std::this_thread::yield();
        std::this_thread::sleep_for(20ms);  // long enough for the readers to go to sleep
        shared->mutex.unlock();
    });
    ASSERT_TRUE(run_all_within(std::move(bodies), 20s)) << "a reader was never woken";
    EXPECT_EQ(shared->inside.load(), reader_count);
}

// Readers and writers hammer one mutex, some holding it long enough for
// the others to sleep: a writer is always alone, no waiter is lost, and
// every write is seen.
TEST(SharedMutex, ContendedLockingKeepsWritersAloneAndLosesNoWakeUp) {
    constexpr int reader_count = 4, writer_count = 3, rounds = 3000;
    struct Shared {
        Shared_mutex mutex;
        long written = 0;  // plain: guarded by the mutex alone
        std::atomic<int> readers_inside{0};
        std::atomic<int> writers_inside{0};
        std::atomic<int> overlaps{0};
    };
    const auto shared = std::make_shared<Shared>();
    std::vector<std::function<void()>> bodies;
    for (int w = 0; w < writer_count; ++w)
        bodies.emplace_back([shared, w] {
            for (int round = 0; round < rounds; ++round) {
                std::lock_guard lock(shared->mutex);
                if (shared->writers_inside.fetch_add(1) != 0 || shared->readers_inside.load() != 0)
                    ++shared->overlaps;
                ++shared->written;
                if ((round + w) % 64 == 0) std::this_thread::sleep_for(50us);
                shared->writers_inside.fetch_sub(1);
            }
        });
    for (int r = 0; r < reader_count; ++r)
        bodies.emplace_back([shared, r] {
            long last = 0;
            for (int round = 0; round < rounds; ++round) {
                std::shared_lock lock(shared->mutex);
                shared->readers_inside.fetch_add(1);
                if (shared->writers_inside.load() != 0 || shared->written < last) ++shared->overlaps;
                last = shared->written;
                if ((round + r) % 128 == 0) std::this_thread::sleep_for(50us);
                shared->readers_inside.fetch_sub(1);
            }
        });
    ASSERT_TRUE(run_all_within(std::move(bodies), 60s)) << "a thread waits for good: a wake-up was lost";
    EXPECT_EQ(shared->overlaps.load(), 0);
    std::shared_lock lock(shared->mutex);
    EXPECT_EQ(shared->written, long{writer_count} * rounds);
}

// The thread that takes the mutex after a waiting hand-over may destroy
// it at once: the unlock that let it in touches the mutex no more
// (AddressSanitizer sees any later access).
TEST(SharedMutex, NextOwnerMayDestroyTheMutex) {
    for (const bool shared_holder : {true, false}) {
        SCOPED_TRACE(shared_holder ? "held shared" : "held exclusive");
        for (int round = 0; round < 300; ++round) {
            auto* mutex = new Shared_mutex;
            shared_holder ? mutex->lock_shared() : mutex->lock();
            const auto waiting = std::make_shared<std::atomic<bool>>(false);
            const bool ended = run_all_within(
                {[mutex, waiting] {
                     *waiting = true;
                     mutex->lock();
                     mutex->unlock();
                     delete mutex;
                 },
                 [mutex, waiting, shared_holder, round] {
                     while (!waiting->load()) std::this_thread::yield();
                     if (round % 2 == 0) std::this_thread::sleep_for(100us);  // let the next owner sleep
                     shared_holder ? mutex->unlock_shared() : mutex->unlock();
                 }},
                10s);
            ASSERT_TRUE(ended) << "the next owner was never woken";
        }
    }
}

} // namespace
} // namespace tavin
