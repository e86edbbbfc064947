/*
 * Drives a recording manager through start, pause, stop and step, and checks three results: the
 * codes sent to each location's bus, the change events and the final state. Fake locations stand
 * in for recording writers, with real temporary directories but invented disk space and query
 * answers. The central table runs each operation from a prepared state; the other tests cover
 * directory names, templates, lack of space, failing handlers and the manager's run loop. The
 * clock is fixed, so directory names are known in advance.
 */
#include "tavin/util/rec/recording_manager.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
namespace rec = tavin::util::rec;
using rec::Recording_code;
using rec::Recording_state;
using tavin::log::Severity;
using tavin::test::Log_capture;
using tavin::test::logged;
using tavin::test::Temp_dir;
using Codes = std::vector<int>;

// Always 2021-02-09 08:07:06, so the first directory made in a location is named
// 2021_02_09_08_07_06.
boost::posix_time::ptime fixed_time() {
    return {boost::gregorian::date(2021, 2, 9), boost::posix_time::time_duration(8, 7, 6)};
}

// A location as a recording writer would register it: it notes every code
// (and every new directory) and answers queries with `answer`.
struct Fake_location {
    // The bus handler and the callbacks in the settings capture this, so the object must stay at
    // its address while they can be called.
    explicit Fake_location(fs::path root) : path(std::move(root)) {
        fs::create_directories(path);
        node = bus->add_receiver_node(
            [this](const rec::Recording_message_ptr& message) {
                codes.push_back(static_cast<int>(message->code));
                if (message->code == Recording_code::new_directory) directories.push_back(message->directory);
            },
            0);
        bus->add_receiver_for_all_types(node.node_id());
    }

    // Copies `path` and `required` at the time of the call, while the callbacks read `answer` and
    // `space_fails` whenever they run. A test that changes `required` must therefore remove the
    // location and add it again; a new `answer` takes effect at once.
    rec::Recording_location::Settings settings() {
        rec::Recording_location::Settings settings;
        settings.bus = bus;
        settings.sender_id = 7;
        settings.path = path;
        settings.query_handlers = {[this](const std::vector<std::string>&) { return answer; }};
        // Invented figures keep the space check independent of the machine's real disk.
        settings.space_query = [this](const fs::path&) {
            if (space_fails) throw std::runtime_error("no space information");
            return fs::space_info{1000, 500, 500};
        };
        settings.required_size = required;
        settings.fill_limit = 0.9;
        return settings;
    }

    fs::path path;
    std::shared_ptr<rec::Recording_location_bus> bus = std::make_shared<rec::Recording_location_bus>();
    tavin::util::bus::Receiver_node_handle node;
    Codes codes;
    std::vector<fs::path> directories;
    int answer = 0;
    std::int64_t required = 100;
    bool space_fails = false;
};

// An event without a current state reports an operation that changed nothing, such as a start
// while recording. A start that fails for lack of space instead carries stopped as both states.
struct Event {
    std::optional<Recording_state> previous;
    std::optional<Recording_state> current;
    bool operator==(const Event&) const = default;
};

// Gives each test a manager with two locations that already have their directories, and records
// its change events.
class RecordingManager : public ::testing::Test {
protected:
    RecordingManager() {
        manager->add_location(first.settings());
        manager->add_location(second.settings());
        connection = manager->connect([this](const rec::Recording_change_event& event) {
            EXPECT_EQ(event.kind, 1);
            events.push_back({event.previous, event.current});
        });
    }

    Temp_dir dir;
    std::shared_ptr<rec::Recording_manager> manager = std::make_shared<rec::Recording_manager>(fixed_time);
    Fake_location first{dir / "a"};
    Fake_location second{dir / "b"};
    std::vector<Event> events;
    // Declared last and so destroyed first: the slot is disconnected before `events` goes away.
    boost::signals2::scoped_connection connection;
};

// Each row prepares a state, runs one operation and compares codes, event and state. The rows show
// 1 on a start, 5 on a pause, 6 on a stop from recording and 4 on a step while recording. A
// rollover adds 2, 0, 3; if the new directory is refused, 2 is followed by 6 and the manager ends
// up stopped.
TEST_F(RecordingManager, FollowsItsStateAndCodeTable) {
    using S = Recording_state;
    const auto start = [](rec::Recording_manager& m) { m.start_recording(); };
    const auto pause = [](rec::Recording_manager& m) { m.pause_recording(); };
    const auto stop = [](rec::Recording_manager& m) { m.stop_recording(); };
    const auto step = [](rec::Recording_manager& m) { m.step(); };
    const auto runnable_stop = [](rec::Recording_manager& m) { m.stop(); };
    const struct {
        const char* name;
        std::vector<std::function<void(rec::Recording_manager&)>> before;  // not checked
        // Answers 1 and 2 cause a rollover, 4 does not: only the two lowest bits matter in these
        // rows.
        int answer;  // of the first location's query handler
        bool refuse_directories;
        std::function<void(rec::Recording_manager&)> operation;
        Codes codes;  // what each location received
        Event event;
    } cases[] = {
        {"start from stopped", {}, 0, false, start, {0, 1}, {S::stopped, S::recording}},
        {"start while recording", {start}, 0, false, start, {}, {S::recording, std::nullopt}},
        {"start from paused", {start, pause}, 0, false, start, {1}, {S::paused, S::recording}},
        {"start without space", {}, 0, true, start, {}, {S::stopped, S::stopped}},
        {"pause while recording", {start}, 0, false, pause, {5}, {S::recording, S::paused}},
        {"pause while stopped", {}, 0, false, pause, {}, {S::stopped, std::nullopt}},
        {"stop while recording", {start}, 0, false, stop, {6}, {S::recording, S::stopped}},
        {"stop while paused", {start, pause}, 0, false, stop, {}, {S::paused, S::stopped}},
        {"stop while stopped", {}, 0, false, stop, {}, {S::stopped, std::nullopt}},
        {"runnable stop while recording", {start}, 0, false, runnable_stop, {6}, {S::recording, S::stopped}},
        {"runnable stop while paused", {start, pause}, 0, false, runnable_stop, {}, {S::paused, S::stopped}},
        {"step without rollover", {start}, 0, false, step, {4}, {S::recording, std::nullopt}},
        {"step with rollover bit 0", {start}, 1, false, step, {4, 2, 0, 3}, {S::recording, std::nullopt}},
        {"step with rollover bit 1", {start}, 2, false, step, {4, 2, 0, 3}, {S::recording, std::nullopt}},
        {"step with another bit only", {start}, 4, false, step, {4}, {S::recording, std::nullopt}},
        {"step with a failing rollover", {start}, 2, true, step, {4, 2, 6}, {S::recording, S::stopped}},
        {"step while paused", {start, pause}, 2, false, step, {}, {S::paused, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_dir roots;
        // A new manager and new directories for each row, so no state or taken directory name
        // carries over.
        auto m = std::make_shared<rec::Recording_manager>(fixed_time);
        Fake_location a(roots / "a");
        Fake_location b(roots / "b");
        ASSERT_TRUE(m->add_location(a.settings()));
        ASSERT_TRUE(m->add_location(b.settings()));
        for (const auto& operation : c.before) operation(*m);
        std::vector<Event> seen;
        // Connected after the preparing operations, so `seen` holds just what follows them.
        boost::signals2::scoped_connection watch =
            m->connect([&](const rec::Recording_change_event& e) { seen.push_back({e.previous, e.current}); });
        a.codes.clear();
        b.codes.clear();
        a.answer = c.answer;
        // 1000 bytes exceed what the fake disk can offer, so new directories are refused; 100
        // bytes fit.
        a.required = b.required = c.refuse_directories ? 1000 : 100;
        // Adding the locations again hands over the new `required`. It comes after the preparing
        // operations, which need working directories. Codes were cleared before this, so a code or
        // event caused by the exchange itself would also fail the row.
        ASSERT_TRUE(m->remove_location(a.path));
        ASSERT_TRUE(m->remove_location(b.path));
        ASSERT_TRUE(m->add_location(a.settings()));
        ASSERT_TRUE(m->add_location(b.settings()));

        c.operation(*m);
        EXPECT_EQ(a.codes, c.codes);
        // Only the first location's handler gives the row's answer, yet both must receive the same
        // codes: one request rolls over all locations.
        EXPECT_EQ(b.codes, c.codes);
        EXPECT_EQ(seen, std::vector<Event>{c.event});
        // Without a current state the manager must still be in the previous one: {recording,
        // nullopt} expects recording.
        EXPECT_EQ(m->get_state(), c.event.current.value_or(*c.event.previous));
    }
}

// With no location there is no directory that could be refused, so the start succeeds and is
// announced as usual.
TEST_F(RecordingManager, StartsWithoutLocations) {
    rec::Recording_manager empty(fixed_time);
    std::vector<Event> seen;
    boost::signals2::scoped_connection watch =
        empty.connect([&](const rec::Recording_change_event& e) { seen.push_back({e.previous, e.current}); });
    empty.start_recording();
    EXPECT_EQ(empty.get_state(), Recording_state::recording);
    EXPECT_EQ(seen, (std::vector<Event>{{Recording_state::stopped, Recording_state::recording}}));
}

TEST_F(RecordingManager, NamesDirectoriesAfterTheLocalTimeAndTakesTheNextFreeSecond) {
    EXPECT_EQ(rec::Recording_manager::make_recording_directory_name(fixed_time()), "2021_02_09_08_07_06");
    // The fraction is cut off, not rounded: rounding 23:59:59.999999 up would name the first
    // second of 2022.
    EXPECT_EQ(rec::Recording_manager::make_recording_directory_name(
                  {boost::gregorian::date(2021, 12, 31), boost::posix_time::time_duration(23, 59, 59, 999999)}),
              "2021_12_31_23_59_59");

    manager->start_recording();
    ASSERT_EQ(first.directories, std::vector<fs::path>{first.path / "2021_02_09_08_07_06"});
    EXPECT_TRUE(fs::is_directory(first.path / "2021_02_09_08_07_06"));
    EXPECT_TRUE(fs::is_directory(second.path / "2021_02_09_08_07_06"));

    // Started again within the same second: the next free second's name.
    manager->stop_recording();
    // The clock still says 08:07:06, but that directory exists from the first start, so both
    // locations move on to 08_07_07.
    manager->start_recording();
    EXPECT_EQ(manager->get_state(), Recording_state::recording);
    EXPECT_EQ(first.directories.back(), first.path / "2021_02_09_08_07_07");
    EXPECT_EQ(second.directories.back(), second.path / "2021_02_09_08_07_07");
}

TEST_F(RecordingManager, CopiesTemplatesIntoNewDirectories) {
    fs::create_directories(dir / "template" / "sub");
    std::ofstream(dir / "template" / "sub" / "settings.json") << "{}";
    Fake_location templated(dir / "c");
    auto settings = templated.settings();
    // The contents of the template are copied, not the directory itself: `sub` ends up directly in
    // the recording directory.
    settings.template_directories = {dir / "template"};
    ASSERT_TRUE(manager->add_location(settings));
    EXPECT_FALSE(manager->add_location(templated.settings())) << "one location per path";
    manager->start_recording();
    EXPECT_TRUE(fs::is_regular_file(templated.path / "2021_02_09_08_07_06" / "sub" / "settings.json"));
    EXPECT_EQ(templated.codes, (Codes{0, 1}));

    ASSERT_TRUE(manager->remove_location(templated.path));
    EXPECT_FALSE(manager->remove_location(templated.path));
    // The pause would send a code to a registered location; the removed one must keep its old
    // list.
    manager->pause_recording();
    EXPECT_EQ(templated.codes, (Codes{0, 1}));
}

TEST_F(RecordingManager, RefusesADirectoryWithoutSpaceAndSaysWhy) {
    Log_capture log;
    first.required = 450;  // 500 available less 10 % of 1000 leaves 400
    // Removed and added again because the manager holds settings made with the old `required`.
    manager->remove_location(first.path);
    manager->add_location(first.settings());
    manager->start_recording();
    EXPECT_EQ(manager->get_state(), Recording_state::stopped);
    EXPECT_TRUE(first.codes.empty());
    // The second location gets 0 for its directory but no 1: one refusal stops the start for all,
    // though the directory already made is still reported.
    EXPECT_EQ(second.codes, Codes{0}) << "the other location made its directory";
    EXPECT_TRUE(logged(log, Severity::Error,
                       "Not enough disk space for new recording directory: 450 bytes required, 400 bytes available."));
    EXPECT_TRUE(logged(log, Severity::Error,
                       "There was a problem creating the new recording directory '2021_02_09_08_07_06'."));

    first.space_fails = true;
    // One byte would fit easily, so only the throwing space query can make this start fail.
    first.required = 1;
    manager->remove_location(first.path);
    manager->add_location(first.settings());
    manager->start_recording();
    EXPECT_TRUE(logged(log, Severity::Error, "Exception: no space information"));
    EXPECT_EQ(manager->get_state(), Recording_state::stopped);
}

// The first location's handler throws, the third's is an empty std::function, and the second asks
// for a rollover. Neither failure may leave step() or keep the second answer from counting.
TEST_F(RecordingManager, FailingQueryHandlerIsLoggedAndTheOthersStillRollOver) {
    auto settings = first.settings();
    settings.query_handlers = {[](const std::vector<std::string>&) -> int { throw std::runtime_error("broken"); }};
    manager->remove_location(first.path);
    manager->add_location(settings);
    Fake_location third(dir / "c");
    auto empty_handler = third.settings();
    // Calling an empty std::function throws std::bad_function_call, whose text in libstdc++ is the
    // one expected in the log below.
    empty_handler.query_handlers = {rec::Recording_location::Query_handler()};
    manager->add_location(empty_handler);
    second.answer = 2;
    manager->start_recording();
    // Drops the codes of the start, so the lists below hold those of the step alone.
    first.codes.clear();
    second.codes.clear();

    Log_capture log;
    EXPECT_NO_THROW(manager->step());
    EXPECT_EQ(second.codes, (Codes{4, 2, 0, 3}));
    // The first location rolls over as well, although its own query failed.
    EXPECT_EQ(first.codes, (Codes{4, 2, 0, 3}));
    EXPECT_TRUE(logged(log, Severity::Warning, "Recording_manager: broken"));
    EXPECT_TRUE(logged(log, Severity::Warning, "Recording_manager: bad_function_call"));
}

TEST_F(RecordingManager, RunsAsABlockingRunnableWhoseStopStopsRecording) {
    EXPECT_EQ(manager->ticks(), 50u);
    EXPECT_DOUBLE_EQ(manager->tick_length(), 0.1);
    EXPECT_EQ(manager->type(), tavin::run::Runnable::blocking);
    manager->start_recording();
    // run() blocks until the manager is stopped, so it needs a thread of its own.
    std::thread runner([this] { manager->run(); });
    // Makes sure that stop() meets a loop that has started and does not come before it.
    manager->wait_until_started();
    manager->stop();
    // Joined before the checks, so the runner thread can no longer change the state or the codes.
    runner.join();
    EXPECT_FALSE(manager->is_running());
    EXPECT_EQ(manager->get_state(), Recording_state::stopped);
    // No 4 between 1 and 6: the loop was stopped before it made a step.
    EXPECT_EQ(first.codes, (Codes{0, 1, 6}));
}

} // namespace
