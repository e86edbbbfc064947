/*
 * Eight threads each write the same pattern 100 times through one logger, and the capture must
 * hold one record per round, two in total.
 */
#include "tavin/cmp/msg/once_only_log.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace tavin::cmp::msg {
namespace {

TEST(OnceOnlyLog, WritesOncePerResetAcrossThreads) {
    const Text pattern = Text::format("Gate '%s' has been switched for the first time since start.");
    const std::string line = "Gate 'g1' has been switched for the first time since start.";
    tavin::test::Log_capture capture;
    Once_only_log log;
    for (int round = 0; round < 2; ++round) {
        std::vector<std::thread> writers;
        for (int i = 0; i < 8; ++i)
            writers.emplace_back([&] {
                for (int n = 0; n < 100; ++n) log.write(pattern, "g1");
            });
        for (auto& writer : writers) writer.join();
        // Reset comes after the joins, so that a late write of this round can't log the next
        // round's line ahead of time.
        log.reset();
    }
    const std::vector<tavin::test::Log_capture::Record> expected(2, {log::Severity::Debug, line});
    EXPECT_EQ(capture.records(), expected);
}

} // namespace
} // namespace tavin::cmp::msg
