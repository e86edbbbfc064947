#include "tavin/lyr/prs/playback_clock_node.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <gtest/gtest.h>

#include "support/collector.h"
#include "support/eventually.h"
#include "support/manual_clock.h"
#include "support/pool_keeper.h"

namespace tavin::lyr::prs {
namespace {

using boost::posix_time::ptime;
using boost::posix_time::seconds;
using Status = Playback_status;
using Consumption = Playback_consumption;

const ptime t0{boost::gregorian::date(2026, 1, 1), seconds(0)};
const ptime recorded{boost::gregorian::date(2025, 6, 1), boost::posix_time::hours(12)};

Settings settings_with(bool play_on_set_playback_time, bool pause_on_playback_state_live) {
    Settings settings;
    const std::string base = "class.tavin::lyr::prs::Playback_clock_node.";
    settings.put(base + "play-on-set-playback-time", play_on_set_playback_time ? "true" : "false");
    settings.put(base + "pause-on-playback-state-live", pause_on_playback_state_live ? " 1 " : "0");
    return settings;
}

Message_ptr change(Playback_state_info state, std::optional<ptime> time = std::nullopt) {
    auto message = std::make_shared<Message>(Message_type::change_state_or_time);
    message->state = state;
    message->playback_time = time;
    return message;
}

// A clock node on a real presentation bus, its wall clock in the test's
// hand, and a listener that collects every State_and_time.
class Clock_under_test {
public:
    explicit Clock_under_test(const Settings& settings = {}) {
        listener_ = bus_->add_receiver_node([answers = answers_](const Message_ptr& m) { answers->put(m); }, 0);
        bus_->add_receiver(listener_.node_id(), {Message_type::state_and_time});
        node = Playback_clock_node::create(settings, bus_, wall);
    }
    // A delivery on a pool thread may still hold the node, and the node the
    // bus, which holds the pool: all of them must go before the pool.
    ~Clock_under_test() {
        EXPECT_TRUE(test::release_and_wait(node));
        EXPECT_TRUE(test::release_and_wait(bus_));
    }

    // Hands the command to the node and waits for its answer.
    Message_ptr apply(const Message_ptr& command) {
        node->on_bus_message(command);
        return next_answer();
    }
    Message_ptr reset_to_live() {
        node->reset_to_live();
        return next_answer();
    }
    // Sends the command over the bus, as the layer does.
    Message_ptr send(const Message_ptr& command) {
        bus_->send(command);
        return next_answer();
    }

private:
    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;

public:
    const std::shared_ptr<test::Manual_clock> wall = std::make_shared<test::Manual_clock>();
    std::shared_ptr<Playback_clock_node> node;

private:
    Message_ptr next_answer() {
        const auto answers = answers_->wait_for(++expected_);
        if (answers.size() < expected_) return nullptr;
        return answers.back();
    }

    std::shared_ptr<Message_bus> bus_ = std::make_shared<Message_bus>();
    std::shared_ptr<test::Collector<Message_ptr>> answers_ = std::make_shared<test::Collector<Message_ptr>>();
    util::bus::Receiver_node_handle listener_;
    std::size_t expected_ = 0;
};

TEST(PlaybackClockNode, FreshNodeStandsLiveAtItsConstructionTime) {
    Clock_under_test clock;
    clock.wall->advance(seconds(30));
    const auto answer = clock.send(std::make_shared<Message>(Message_type::get_state_and_time));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->type, Message_type::state_and_time);
    EXPECT_EQ(answer->state, (Playback_state_info{Status::live, Playback_buffering::off, Consumption::off}));
    EXPECT_EQ(answer->playback_time, t0);
    EXPECT_FALSE(answer->state_changed || answer->time_set || answer->stopped);
    EXPECT_EQ(clock.node->now(), t0);

    // Other types draw no answer; an empty command changes nothing.
    clock.node->on_bus_message(std::make_shared<Message>(Message_type::state_and_time));
    const auto empty = clock.send(change({}));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->state_changed);
    EXPECT_EQ(empty->playback_time, t0);
}

// Each case: commands applied at t0, then 10 s later the command under test
// (or a reset); its answer, and whether the clock runs afterwards.
TEST(PlaybackClockNode, AppliesCommandsWithTheDerivedConsumption) {
    const Playback_state_info on{{}, {}, Consumption::on};
    const Playback_state_info playing{Status::playback, {}, Consumption::on};
    const auto inf = ptime(boost::posix_time::pos_infin);
    const auto minus_inf = ptime(boost::posix_time::neg_infin);
    const auto nadt = ptime(boost::posix_time::not_a_date_time);

    const struct Case {
        const char* name;
        Settings settings;
        std::vector<Message_ptr> before;
        Message_ptr command;  // null: reset_to_live
        Playback_state_info state;
        bool state_changed;
        ptime time;
        bool runs;
    } cases[] = {
        {"consumption On runs on from the frozen time", {}, {}, change(on),
         {Status::live, Playback_buffering::off, Consumption::on}, true, t0, true},
        {"consumption On twice", {}, {change(on)}, change(on),
         {Status::live, Playback_buffering::off, Consumption::on}, false, t0 + seconds(10), true},
        {"a time while Live starts the clock", {}, {}, change({}, recorded),
         {Status::live, Playback_buffering::off, Consumption::on}, true, recorded, true},
        {"a time while Live without play-on-set", settings_with(false, true), {}, change({}, recorded),
         {Status::live, Playback_buffering::off, Consumption::off}, false, recorded, false},
        {"Playback with a time while Off", {}, {}, change({Status::playback, {}, {}}, recorded),
         {Status::playback, Playback_buffering::off, Consumption::off}, true, recorded, false},
        {"a time while running restarts from it", {}, {change(playing)}, change({}, recorded),
         {Status::playback, Playback_buffering::off, Consumption::on}, false, recorded, true},
        {"Playback to Live while running", {}, {change(playing)}, change({Status::live, {}, {}}),
         {Status::live, Playback_buffering::off, Consumption::off}, true, t0 + seconds(10), false},
        {"Playback to Live while running without pause-on-live", settings_with(true, false), {change(playing)},
         change({Status::live, {}, {}}), {Status::live, Playback_buffering::off, Consumption::on}, true,
         t0 + seconds(10), true},
        {"Live and a time in one command", {}, {change(playing)}, change({Status::live, {}, {}}, recorded),
         {Status::live, Playback_buffering::off, Consumption::off}, true, recorded, false},
        {"buffering is stored only", {}, {}, change({{}, Playback_buffering::on, {}}),
         {Status::live, Playback_buffering::on, Consumption::off}, true, t0, false},
        {"reset while running", {}, {change(playing)}, nullptr,
         {Status::live, Playback_buffering::off, Consumption::off}, false, t0 + seconds(10), false},
        {"reset while standing", {}, {change({Status::playback, {}, {}}, recorded)}, nullptr,
         {Status::live, Playback_buffering::off, Consumption::off}, false, recorded, false},
        {"+infinity, standing", {}, {}, change({Status::playback, {}, Consumption::off}, inf),
         {Status::playback, Playback_buffering::off, Consumption::off}, true, inf, false},
        {"+infinity, running", {}, {}, change(on, inf),
         {Status::live, Playback_buffering::off, Consumption::on}, true, inf, true},
        {"-infinity, running", {}, {}, change(on, minus_inf),
         {Status::live, Playback_buffering::off, Consumption::on}, true, minus_inf, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Clock_under_test clock(c.settings);
        for (const auto& command : c.before) ASSERT_TRUE(clock.apply(command));
        clock.wall->advance(seconds(10));
        const auto answer = c.command ? clock.apply(c.command) : clock.reset_to_live();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->state, c.state);
        EXPECT_EQ(answer->state_changed, c.state_changed);
        EXPECT_EQ(answer->time_set, c.command && c.command->playback_time.has_value());
        EXPECT_EQ(answer->stopped, c.command == nullptr);
        EXPECT_EQ(answer->playback_time, c.time);
        clock.wall->advance(seconds(3));
        // Infinite times stay infinite, running or not.
        EXPECT_EQ(clock.node->now(), c.runs ? c.time + seconds(3) : c.time);
    }

    Clock_under_test clock;
    const auto answer = clock.apply(change(on, nadt));
    ASSERT_TRUE(answer && answer->playback_time);
    EXPECT_TRUE(answer->playback_time->is_not_a_date_time());
    EXPECT_TRUE(clock.node->now().is_not_a_date_time());
}

} // namespace
} // namespace tavin::lyr::prs
