/*
 * Checks that a shared value is reached only through read() and write(), whose returned objects
 * act as pointers and hold the lock for as long as they live. Readers may overlap, while a writer
 * waits until they are gone.
 */
#include "tavin/core/reader_writer_safe.h"

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace tavin {
namespace {

using Holder = Reader_writer_safe<std::string>;

TEST(ReaderWriterSafe, RefusesEmptyValue) {
    EXPECT_THROW(Holder(std::shared_ptr<std::string>()), Invalid_pointer);
}

TEST(ReaderWriterSafe, WriterChangesWhatReadersSee) {
    auto holder = std::make_shared<Holder>(std::make_shared<std::string>("a"));
    {
        // The block ends the write access before the reads below; a reader on this same thread
        // would otherwise wait for its own writer.
        auto writer = holder->write();
        *writer += "b";
        writer->push_back('c');
    }
    EXPECT_EQ(*holder->read(), "abc");
    EXPECT_EQ(holder->read()->size(), 3u);
}

TEST(ReaderWriterSafe, ReadersShareAndWriterWaitsForThem) {
    auto holder = std::make_shared<Holder>(std::make_shared<std::string>("x"));
    std::latch both_reading(2);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();

    auto reader = [&] {
        auto r = holder->read();
        both_reading.count_down();
        released.wait();
        // The string is copied out before r gives up its lock, so get() yields "x" even after the
        // writer has stored "y".
        return *r;
    };
    auto first = std::async(std::launch::async, reader);
    auto second = std::async(std::launch::async, reader);
    // Both readers hold the shared lock at once, or this never returns.
    both_reading.wait();

    std::atomic<bool> written{false};
    auto writer = std::async(std::launch::async, [&] {
        auto w = holder->write();
        *w = "y";
        written = true;
    });
    // The writer must still be blocked by the two readers; a slow machine only delays it further,
    // so it cannot break this check.
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    EXPECT_FALSE(written);

    // Has to come before the get() calls, as both readers sleep until it.
    release.set_value();
    EXPECT_EQ(first.get(), "x");
    EXPECT_EQ(second.get(), "x");
    writer.get();
    EXPECT_TRUE(written);
    EXPECT_EQ(*holder->read(), "y");
}

} // namespace
} // namespace tavin
