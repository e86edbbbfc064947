#include "tavin/lyr/prs/data_receiver_file_writer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "receiver_consumer.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/nothing_within.h"
#include "support/pool_keeper.h"
#include "support/recording_fixture.h"
#include "support/temp_dir.h"
#include "tavin/msg/container/v1/recording_file_writer.h"
#include "tavin/msg/container/v1/time_stamp.h"

namespace tavin::lyr::prs {
namespace {

namespace pt = boost::posix_time;
using namespace std::chrono_literals;
using test::Log_capture;
using Severity = log::Severity;
using Interval = cntr::Base_type_time_buffer::Interval;

// Recordings start at the manual clock's start; `at(ms)` is that much later.
const pt::ptime recording_start = test::Manual_clock().now();
pt::ptime at(int ms) { return recording_start + pt::milliseconds(ms); }

std::vector<int> every_50_ms(int from, int to) {
    std::vector<int> offsets;
    for (int ms = from; ms <= to; ms += 50) offsets.push_back(ms);
    return offsets;
}

class DataReceiverFileWriterTest : public testing::Test {
protected:
    ~DataReceiverFileWriterTest() override { EXPECT_TRUE(test::release_and_wait(bus)); }

    // A recording in <location>/<name> with the stem "rec": one message per
    // offset, whose SourceId is the offset in milliseconds.
    void record(const std::string& name, const std::vector<int>& offsets_ms) {
        std::filesystem::create_directories(dir / name);
        msg::container::v1::Recording_file_writer writer(dir / name / "rec");
        for (const int ms : offsets_ms)
            ASSERT_TRUE(writer.write(test::stamped(msg::container::v1::time_to_stamp(at(ms)), std::to_string(ms))));
        writer.close();
    }
    std::shared_ptr<Data_receiver_file_writer> make(Data_receiver_mode mode = Data_receiver_mode::live_only) {
        return make_on(clock, mode);
    }
    std::shared_ptr<Data_receiver_file_writer> make_on(const std::weak_ptr<time::Clock>& on,
                                                       Data_receiver_mode mode = Data_receiver_mode::live_only) {
        return Data_receiver_file_writer::create({}, make_data_receiver_description("rx", "source", mode), bus, on,
                                                 consumer.callback(), Playback_status::live, dir.path(), "rec");
    }
    // The SourceId of the latest delivery; empty before the first.
    std::string last_received() {
        const auto received = consumer.received();
        return received.empty() ? std::string() : received.back();
    }
    void state_and_time(Playback_status status, std::optional<pt::ptime> time_set = std::nullopt) {
        auto message = std::make_shared<Message>(Message_type::state_and_time);
        message->state = {status, Playback_buffering::off, Playback_consumption::off};
        message->time_set = time_set.has_value();
        message->playback_time = time_set;
        bus->send(message);
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::shared_ptr<Message_bus> bus = std::make_shared<Message_bus>();
    const std::shared_ptr<test::Manual_clock> clock = std::make_shared<test::Manual_clock>();
    test::Receiver_consumer consumer;
    const test::Temp_dir dir;
};

TEST_F(DataReceiverFileWriterTest, ReleasesOnlyTheNewestDueMessageAtThePlaybackClocksPace) {
    record("A", {10, 20, 30, 250, 300, 350, 400, 450});
    clock->set(at(0));
    auto receiver = make();
    ASSERT_TRUE(receiver->connect_to("sink"));
    // Paused: filled 0.2 s ahead (and the first message past that), and
    // nothing becomes due however many ticks go by.
    const Interval window{at(10), at(250)};
    ASSERT_TRUE(test::eventually([&] { return receiver->buffered() == window; }));
    EXPECT_TRUE(test::nothing_within(
        [&] { return receiver->buffered() != window || receiver->provided() != 0 || !consumer.received().empty(); },
        250ms));

    // 10, 20 and 30 ms become due at one tick: only the newest goes on.
    clock->set(at(30));
    ASSERT_TRUE(test::eventually([&] { return !last_received().empty(); }));
    EXPECT_TRUE(test::eventually([&] { return receiver->buffered() == Interval{at(250), at(250)}; }));
    EXPECT_TRUE(test::nothing_within([&] { return consumer.received().size() > 1; }));
    EXPECT_EQ(consumer.received(), std::vector<std::string>{"30"});
    EXPECT_EQ(receiver->provided(), 1u);

    // Running on: the buffer is topped up and each due message delivered.
    clock->set(at(400));
    EXPECT_TRUE(test::eventually([&] { return receiver->buffered() == Interval{at(450), at(450)}; }));
    EXPECT_TRUE(test::eventually([&] { return last_received() == "400"; }));
    EXPECT_TRUE(test::release_and_wait(receiver));
}

TEST_F(DataReceiverFileWriterTest, AJumpEmptiesTheBufferAndRefillsFromTheNewTime) {
    record("A", every_50_ms(0, 2000));
    clock->set(at(999));
    auto receiver = make(Data_receiver_mode::live);
    const Log_capture log;
    ASSERT_TRUE(receiver->connect_to("sink"));
    ASSERT_TRUE(test::eventually([&] { return receiver->buffered() == Interval{at(1000), at(1200)}; }));

    // Back to 0.5 s: without a time set, only the gate follows.
    clock->set(at(499));
    state_and_time(Playback_status::playback);
    ASSERT_TRUE(test::eventually([&] { return !receiver->is_gate_open(); }));
    EXPECT_TRUE(test::nothing_within([&] { return receiver->buffered() != Interval{at(1000), at(1200)}; }));

    state_and_time(Playback_status::live, at(499));
    EXPECT_TRUE(test::eventually([&] {
        return test::logged(log, Severity::Debug,
                            "rx: Playback time modified (sink 'sink'): 2026-Jan-01 00:00:00.499000");
    }));
    EXPECT_TRUE(test::eventually([&] { return receiver->buffered() == Interval{at(500), at(700)}; }));
    EXPECT_TRUE(test::eventually([&] { return receiver->is_gate_open(); }));
    EXPECT_TRUE(consumer.received().empty());

    // Past the last recording: nothing to read until the next jump. (What
    // the clock passed before the jump arrived may still go out.)
    clock->set(at(5000));
    state_and_time(Playback_status::live, at(5000));
    EXPECT_TRUE(test::eventually([&] {
        return test::logged(log, Severity::Debug, "rx: Cannot start insertion (sink 'sink'): 2026-Jan-01 00:00:05");
    }));
    EXPECT_TRUE(test::eventually([&] { return !receiver->buffered(); }));
    EXPECT_TRUE(test::release_and_wait(receiver));
}

TEST_F(DataReceiverFileWriterTest, AnswersTimeIntervalsOnlyWhileConnected) {
    record("A", {0, 50, 100});
    record("B", {1000, 1100});
    test::Collector<Message_ptr> answers;
    const auto node = bus->add_receiver_node([&](const Message_ptr& message) { answers.put(message); }, 0);
    bus->add_receiver(node.node_id(), {Message_type::playback_time_intervals});
    const auto ask = [&] { bus->send(std::make_shared<Message>(Message_type::get_playback_time_intervals)); };

    const Log_capture log;
    auto receiver = make();
    ask();
    EXPECT_TRUE(test::nothing_within([&] { return !answers.items().empty(); }));

    ASSERT_TRUE(receiver->connect_to("sink"));
    ask();
    const auto got = answers.wait_for(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->names, (Source_names{"rx", "sink", "source"}));
    EXPECT_EQ(got[0]->time_intervals,
              (std::vector<Time_interval>{{at(0), true, at(100), true}, {at(1000), true, at(1100), true}}));

    // Stopped, and disconnected again when it goes: the second time only
    // the first line.
    receiver->stop();
    ask();
    EXPECT_TRUE(test::nothing_within([&] { return answers.items().size() > 1; }));
    EXPECT_TRUE(test::release_and_wait(receiver));
    const auto count = [&](const std::string& text) {
        const auto texts = log.texts();
        return std::count(texts.begin(), texts.end(), text);
    };
    EXPECT_EQ(count("rx: Disconnect from file writer 'sink'."), 2);
    EXPECT_EQ(count("rx: Insertion thread released (sink 'sink')."), 1);
    EXPECT_EQ(count("rx: Extraction thread released (sink 'sink')."), 1);
}

TEST_F(DataReceiverFileWriterTest, WithoutItsClockNothingStarts) {
    record("A", every_50_ms(0, 500));
    auto gone = std::make_shared<test::Manual_clock>();
    const std::weak_ptr<time::Clock> weak = gone;
    gone.reset();
    const Log_capture log;
    {
        auto receiver = make_on(weak);
        ASSERT_TRUE(receiver->connect_to("sink"));
        EXPECT_TRUE(test::nothing_within([&] { return receiver->buffered().has_value(); }));
        EXPECT_TRUE(test::release_and_wait(receiver));
    }
    EXPECT_FALSE(test::logged(log, Severity::Debug, "rx: Insertion thread claimed (sink 'sink')."));
    EXPECT_TRUE(consumer.received().empty());
}

// Timers, send runnable and bus threads at once, the clock running and
// jumping back: deliveries follow the playback time, falling back once.
TEST_F(DataReceiverFileWriterTest, FollowsARunningClockThroughAJumpBack) {
    record("A", every_50_ms(0, 1000));
    clock->set(at(0));
    const Log_capture log;
    auto receiver = make();
    ASSERT_TRUE(receiver->connect_to("sink"));
    const auto run_to = [&](int from, int to) {
        for (int ms = from; ms <= to; ms += 10) {
            clock->set(at(ms));
            std::this_thread::sleep_for(5ms);
        }
    };
    run_to(0, 600);
    clock->set(at(0));
    state_and_time(Playback_status::live, at(0));
    run_to(0, 1000);
    ASSERT_TRUE(test::eventually([&] { return last_received() == "1000"; }));
    std::vector<int> offsets;
    for (const auto& id : consumer.received()) offsets.push_back(std::stoi(id));
    int falls = 0;
    for (std::size_t i = 1; i < offsets.size(); ++i) falls += offsets[i] <= offsets[i - 1] ? 1 : 0;
    EXPECT_LE(falls, 1) << testing::PrintToString(offsets);
    EXPECT_GT(offsets.size(), 5u);
    EXPECT_TRUE(test::release_and_wait(receiver));
    // A tick that seeks and fills between the start's (or the jump's) seek
    // and fill leaves the reader behind the buffer: records come twice.
    EXPECT_FALSE(test::logged(log, Severity::Warning, "rx: Playback of 'sink' failed: tavin::cntr: Map insertion failed."));
}

} // namespace
} // namespace tavin::lyr::prs
