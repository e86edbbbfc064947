/*
 * Exercises the queue that turns pushed messages into a byte stream for a reader. A table of steps
 * covers what a read may join or cut, what a full queue drops and what a flush keeps, with letters
 * showing which push each byte came from. The other tests cover how often drops are logged and how
 * close wakes a blocked reader. One rule runs through the cases: a buffer that has been partly
 * read is never dropped, so the reader does not lose the rest of a message it has begun.
 */
#include "tavin/gui/media/base_type_safe_idx_media_io.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <variant>

#include <gtest/gtest.h>

#include "stream_fixture.h"
#include "support/log_capture.h"

namespace tavin::gui::media {
namespace {

using test::payload_message;

// Steps of a case: push a payload of n bytes (each push's bytes are its
// number as a letter, 'a' for the first), read at most n bytes expecting
// the letters read, flush, or check the queue's length.
struct Push { std::size_t size; };
// The expected text gives the length as well as the content, so a short read is checked too.
struct Read { std::int64_t max; std::string expected; };
struct Flush {};
struct Queued { std::size_t expected; };
using Step = std::variant<Push, Read, Flush, Queued>;

TEST(BaseTypeSafeIdxMediaIo, QueuesReadsAndDropsAsOneByteStream) {
    auto letters = [](char c, std::size_t n) { return std::string(n, c); };
    // A read joins whole buffers only while they fit: 250 bytes take two buffers of 100 and leave
    // the third uncut. A full queue holds ten. The eleventh push keeps c to j and adds k, which
    // makes nine. If the first buffer is partly read, the new one is discarded instead and ten
    // stay.
    struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"whole buffers that fit",
         {Push{100}, Push{100}, Push{100}, Read{250, letters('a', 100) + letters('b', 100)}, Queued{1},
          Read{250, letters('c', 100)}}},
        {"a large buffer is cut and finished first",
         {Push{1000}, Push{10}, Read{300, letters('a', 300)}, Read{300, letters('a', 300)}, Read{300, letters('a', 300)},
          Read{300, letters('a', 100)}, Read{300, letters('b', 10)}}},
        {"a full queue keeps the eight newest and the new one",
         {Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Queued{9},
          Read{100, "cdefghijk"}}},
        {"a full queue with a buffer partly read takes nothing",
         {Push{10}, Read{4, "aaaa"}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1}, Push{1},
          Queued{10}, Push{1}, Queued{10}, Read{100, "aaaaaa"}, Read{100, "bcdefghij"}}},
        {"flush keeps only a buffer partly read",
         {Push{10}, Push{10}, Read{3, "aaa"}, Flush{}, Queued{1}, Read{100, letters('a', 7)}, Push{5}, Push{5}, Flush{},
          Queued{0}, Push{2}, Read{100, "ee"}}},
        {"an empty buffer is not queued", {Push{0}, Queued{0}, Push{3}, Read{10, "bbb"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh input, so nothing queued by one case is left for the next.
        Base_type_safe_idx_media_io input;
        char next = 'a';
        for (const auto& step : c.steps) {
            if (const auto* push = std::get_if<Push>(&step)) {
                // The letter moves on with every push, even an empty or discarded one, so "b" is
                // the first byte after an empty push. Push also returns true when the buffer is
                // dropped; false is for a closed input.
                EXPECT_TRUE(input.push(payload_message(std::string(push->size, next++)), 0));
            } else if (const auto* read = std::get_if<Read>(&step)) {
                std::string buffer(static_cast<std::size_t>(read->max), '\0');
                const auto n = input.read(buffer.data(), read->max);
                // A negative result counts as nothing read. Cast directly to size_t it would
                // become a huge length and compare the whole buffer.
                EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(std::max<std::int64_t>(n, 0))), read->expected);
            } else if (std::holds_alternative<Flush>(step)) {
                input.flush();
            } else {
                EXPECT_EQ(input.queued(), std::get<Queued>(step).expected);
            }
        }
        EXPECT_FALSE(input.is_seekable());
        EXPECT_FALSE(input.seek(0, SEEK_SET));
        // The position stays 0 even after reads, as does the size: the input is a live stream with
        // no place to seek to.
        EXPECT_EQ(input.position(), 0);
        EXPECT_EQ(input.size(), 0);
        EXPECT_TRUE(input.is_variable_size());
    }
}

TEST(BaseTypeSafeIdxMediaIo, WarnsOfDropsOncePerThirtySeconds) {
    tavin::test::Log_capture capture;
    Base_type_safe_idx_media_io input;
    // The eleventh push cuts the queue to nine, the twelfth fills it to ten and the thirteenth
    // drops again. The second drop falls within the thirty seconds, so it adds no warning.
    for (int i = 0; i < 13; ++i) input.push(payload_message("x", "0"), 0);  // drops at the 11th and 13th
    std::size_t warnings = 0;
    for (const auto& record : capture.records())
        warnings += record.text.starts_with("Dropping frames");
    EXPECT_EQ(warnings, 1u);
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning, "Dropping frames of stream(s) 0."));
}

TEST(BaseTypeSafeIdxMediaIo, CloseReleasesAWaitingReadAndEndsTheStream) {
    using Clock = std::chrono::steady_clock;
    // The quickest of a few tries, so that a busy machine's scheduling delay
    // is not taken for the input's.
    auto quickest = Clock::duration::max();
    for (int attempt = 0; attempt < 5; ++attempt) {
        Base_type_safe_idx_media_io input;
        std::promise<void> reading;
        // The future waits for its thread when destroyed. Being declared last, it does so while
        // input and reading still exist.
        auto reader = std::async(std::launch::async, [&] {
            char buffer[16];
            // Set just before the read, so the 20 ms below are spent on the read and not on
            // starting the thread.
            reading.set_value();
            const auto n = input.read(buffer, sizeof buffer);
            return std::make_pair(n, Clock::now());
        });
        reading.get_future().wait();
        ASSERT_EQ(reader.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);  // it waits for data
        // Taken before close, while the reader takes its own time right after read returns. The
        // difference is the wake-up alone, without the cost of fetching the result.
        const auto closed = Clock::now();
        input.close();
        ASSERT_EQ(reader.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        const auto [n, returned] = reader.get();
        EXPECT_EQ(n, 0);
        quickest = std::min(quickest, returned - closed);
    }
    EXPECT_LT(quickest, std::chrono::milliseconds(2));

    Base_type_safe_idx_media_io input;
    input.close();
    EXPECT_FALSE(input.push(payload_message("late"), 0));
    char buffer[4];
    // With nothing queued and the input closed, read returns 0 at once instead of waiting.
    EXPECT_EQ(input.read(buffer, sizeof buffer), 0);
    // A null message throws even on a closed input, so the pointer is checked before the closed
    // state.
    EXPECT_THROW(input.push(nullptr, 0), Invalid_pointer);
}

} // namespace
} // namespace tavin::gui::media
