/*
 * Runs a Device_discovery_runnable against fake discoverers and checks which reported messages
 * reach the callback, which are offered back for rediscovery and how many calls are counted. A
 * test fills a Discovery with a map, lets run work on a second thread, and afterwards reads the
 * collector, the fakes' recorded offers and started_calls(). Messages are told apart by pointer,
 * so two with the same device id still count as two. Where timing matters, gates hold discoverer
 * calls open, and the test first waits until a call is known to be inside before it goes on.
 */
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_runnable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "fake_discoverer.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "support/gate.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

using namespace std::chrono_literals;
using test::device_message;
using test::Fake_discoverer;
using Map = Device_discovery_runnable::Discoverer_map;

// The messages in address order: calls that run at once record theirs in any order.
std::vector<Control_message_safe> in_address_order(std::vector<Control_message_safe> messages) {
    // Both sides of a comparison are sorted this way, so equal sets of messages become equal
    // vectors. Duplicates stay in, so a message offered twice still shows up as a difference.
    std::sort(messages.begin(), messages.end(), [](const auto& x, const auto& y) { return x.get() < y.get(); });
    return messages;
}

// A runnable over a map, with the messages it hands on collected.
struct Discovery {
    explicit Discovery(Map discoverers) : map(std::move(discoverers)) {}

    // Runs it on another thread and waits (bounded) for the end.
    bool run_to_end(std::chrono::seconds within = 20s) {
        // A future from std::async waits for its thread when it is destroyed, so run cannot
        // outlive the members it uses. The time limit decides the returned value.
        auto done = std::async(std::launch::async, [this] { runnable.run(); });
        return done.wait_for(within) == std::future_status::ready;
    }

    // Members are built in this order and destroyed in reverse: the runnable comes last because it
    // is built from the map and the callback. The callback captures this, so a copied or moved
    // Discovery would still report into the old one.
    Map map;
    test::Collector<Control_message_safe> reported;
    Device_discovery_runnable::Report_callback callback = [this](const Control_message_safe& m) { reported.put(m); };
    Device_discovery_runnable runnable{map, callback};
};

TEST(DeviceDiscoveryRunnable, EmptyMapEndsAtOnce) {
    Discovery discovery({});
    ASSERT_TRUE(discovery.run_to_end());
    EXPECT_EQ(discovery.runnable.started_calls(), 0u);
    EXPECT_TRUE(discovery.reported.items().empty());
}

TEST(DeviceDiscoveryRunnable, ReportsGoToTheCallbackWhenTheyNameADeviceAndToEveryDiscovererOnce) {
    const auto device = device_message("cam-1");
    const auto without_device_id = device_message("");
    const auto without_discoverer_id = device_message("cam-2", "");
    // Fails in its discover call, to show that one broken discoverer neither stops the other nor
    // loses its own share of rediscoveries.
    auto thrower = std::make_shared<Fake_discoverer>("a", [](const auto&) { throw std::runtime_error("no bus"); });
    auto reporter = std::make_shared<Fake_discoverer>("b", [&](const res::Discoverer::Report& report) {
        report(device);
        report(without_device_id);
        report(without_discoverer_id);
    });
    test::Log_capture log;
    Discovery discovery({{"a", thrower}, {"b", reporter}});
    ASSERT_TRUE(discovery.run_to_end());

    // Of the three reports just the first carries both a device id and a discoverer id; lacking
    // either one keeps a message from the callback.
    EXPECT_EQ(discovery.reported.items(), std::vector<Control_message_safe>{device});
    // The id filter applies to the callback alone: both discoverers are offered all three
    // messages, the reporter even its own.
    for (const auto& discoverer : {thrower, reporter}) {
        SCOPED_TRACE(discoverer->id());
        EXPECT_EQ(discoverer->discover_calls, 1);
        EXPECT_EQ(in_address_order(discoverer->offered()),
                  in_address_order({device, without_device_id, without_discoverer_id}));
    }
    // Two discover calls plus three messages offered to two discoverers: 2 + 2 * 3 = 8. The call
    // that threw counts as started too.
    EXPECT_EQ(discovery.runnable.started_calls(), 2u + 2u * 3u);
    const auto texts = log.texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Error while discovering devices: no bus"), 1);
}

TEST(DeviceDiscoveryRunnable, RediscoveriesCascadeAndRediscoveryErrorsAreLogged) {
    const auto first = device_message("cam-1");
    const auto second = device_message("cam-1-detail");
    // "b" adds a detail to the first device, then fails on what it added.
    auto finder = std::make_shared<Fake_discoverer>("a", [&](const auto& report) { report(first); });
    // It has no discover function, so the chain starts with the finder alone: first is offered to
    // both, this one answers with second, second is offered to both, and here it throws. Nothing
    // new is reported then, which ends the run.
    auto detailer = std::make_shared<Fake_discoverer>("b", nullptr, [&](const auto& message, const auto& report) {
        if (message == first) report(second);
        else if (message == second) throw std::runtime_error("lost it");
    });
    test::Log_capture log;
    Discovery discovery({{"a", finder}, {"b", detailer}});
    ASSERT_TRUE(discovery.run_to_end());
    // This order is fixed although calls run in parallel: second does not exist until the detailer
    // has been offered first.
    EXPECT_EQ(discovery.reported.items(), (std::vector<Control_message_safe>{first, second}));
    // The finder's two rediscoveries may run at once, so either may record first.
    EXPECT_EQ(in_address_order(finder->offered()), in_address_order({first, second}));
    EXPECT_TRUE(test::logged(log, log::Severity::Error, "Error while rediscovering devices: lost it"));
}

TEST(DeviceDiscoveryRunnable, SevenCallsRunFiveAtOnceThenInSendingOrder) {
    std::mutex mutex;
    std::vector<std::string> started;
    // One gate per discoverer keeps its call busy until the test opens it. The gates, the mutex
    // and the list are declared before the discovery and the future, so they outlive the calls
    // that use them.
    test::Gate gates[7];
    Map map;
    for (int i = 0; i < 7; ++i) {
        const std::string id = "d" + std::to_string(i + 1);
        map[id] = std::make_shared<Fake_discoverer>(id, [&, id, i](const auto&) {
            {
                // The lock is released before the gate: a call that waited there with the mutex
                // held would block the other calls and started_now().
                std::lock_guard lock(mutex);
                started.push_back(id);
            }
            gates[i].pass();
        });
    }
    Discovery discovery(std::move(map));
    auto done = std::async(std::launch::async, [&] { discovery.runnable.run(); });
    auto started_now = [&] {
        std::lock_guard lock(mutex);
        return started;
    };
    ASSERT_TRUE(test::eventually([&] { return started_now().size() == 5; }));
    // Five calls are inside their gates and none can finish, so a sixth start within this time
    // would mean more than five run at once.
    EXPECT_TRUE(test::nothing_within([&] { return started_now().size() > 5; })) << "a sixth worker";
    auto first_five = started_now();
    ASSERT_EQ(first_five.size(), 5u);
    // The five calls race to record themselves, so their order says nothing; from the sixth on,
    // one start follows one opened gate and the order can be checked.
    std::sort(first_five.begin(), first_five.end());
    EXPECT_EQ(first_five, (std::vector<std::string>{"d1", "d2", "d3", "d4", "d5"}));

    // Index 2 is d3. Its end frees one place, and the next call in sending order, d6, takes it;
    // opening index 0 (d1) then lets d7 in. The gates are opened out of order to show that the
    // freed place does not decide which call follows.
    gates[2].open();
    ASSERT_TRUE(test::eventually([&] { return started_now().size() == 6; }));
    EXPECT_EQ(started_now()[5], "d6");
    gates[0].open();
    ASSERT_TRUE(test::eventually([&] { return started_now().size() == 7; }));
    EXPECT_EQ(started_now()[6], "d7");
    // d6 and d7 are held by their own gates as well, so run cannot end until these are open.
    for (auto& gate : gates) gate.open();
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
}

TEST(DeviceDiscoveryRunnable, EndlessReporterEndsAtTheCallLimitWithOneWarning) {
    // Makes a new message per call, so no report is ever a repeat by pointer even though the
    // device id stays the same.
    const auto report_new = [](const res::Discoverer::Report& report) { report(device_message("again")); };
    auto endless = std::make_shared<Fake_discoverer>("a", report_new,
                                                     [&](const auto&, const auto& report) { report_new(report); });
    test::Log_capture log;
    Discovery discovery({{"a", endless}});
    ASSERT_TRUE(discovery.run_to_end(60s));
    EXPECT_EQ(discovery.runnable.started_calls(), Device_discovery_runnable::call_limit);
    // With a single discoverer, each call makes exactly one report, so reports and calls are equal
    // in number. The report of the last permitted call is therefore still handed on, though no
    // rediscovery follows it.
    EXPECT_EQ(discovery.reported.items().size(), Device_discovery_runnable::call_limit);
    std::size_t warnings = 0;
    for (const auto& record : log.records())
        if (record.severity == log::Severity::Warning && record.text.find("Device discovery made 10000 discoverer calls") == 0)
            ++warnings;
    EXPECT_EQ(warnings, 1u);
}

TEST(DeviceDiscoveryRunnable, StopAwaitsBusyCallsAndStartsNoFurtherOne) {
    test::Gate gate;
    auto busy = std::make_shared<Fake_discoverer>("a", [&](const res::Discoverer::Report& report) {
        gate.pass();
        report(device_message("late"));
    });
    Discovery discovery({{"a", busy}});
    auto done = std::async(std::launch::async, [&] { discovery.runnable.run(); });
    // Stop must meet a call in progress; without this wait it could come before the first call,
    // which is the case of the next test.
    ASSERT_TRUE(gate.wait_inside(1));
    auto stopped = std::async(std::launch::async, [&] { discovery.runnable.stop(); });
    // Once draining is seen, stop has surely begun, so the timeout below shows that it waits and
    // not that its thread was slow to start.
    ASSERT_TRUE(test::eventually([&] { return discovery.runnable.draining(); }));
    EXPECT_EQ(stopped.wait_for(100ms), std::future_status::timeout);  // the busy call holds it
    gate.open();
    ASSERT_EQ(stopped.wait_for(20s), std::future_status::ready);
    ASSERT_EQ(done.wait_for(20s), std::future_status::ready);
    // The report made after stop starts no rediscovery: the one discover call remains the only one
    // counted.
    EXPECT_TRUE(busy->offered().empty());
    EXPECT_EQ(discovery.runnable.started_calls(), 1u);
    // Handed on all the same: it names a device.
    EXPECT_EQ(discovery.reported.items().size(), 1u);
}

TEST(DeviceDiscoveryRunnable, StopBeforeRunStartsNoCall) {
    auto discoverer = std::make_shared<Fake_discoverer>("a");
    Discovery discovery({{"a", discoverer}});
    // The stop is remembered: a run that begins later ends without calling the discoverer.
    discovery.runnable.stop();
    ASSERT_TRUE(discovery.run_to_end());
    EXPECT_EQ(discoverer->discover_calls, 0);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
