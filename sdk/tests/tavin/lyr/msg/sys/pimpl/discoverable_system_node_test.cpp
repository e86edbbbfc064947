/*
 * Tests the node that makes a system discoverable on the network: its command-line options, and
 * when its blocking run starts, fails or ends. Run is executed on a second thread and ended
 * through stop. A socket that already holds UDP port 5555 makes the start fail visibly, so the
 * logged warning shows that the run got as far as binding. The tests that run the node use a
 * network namespace, which keeps that port apart from the host's.
 */
#include "tavin/lyr/msg/sys/pimpl/discoverable_system_node.h"

#include <chrono>
#include <future>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/network_namespace.h"
#include "support/nothing_within.h"
#include "support/program_options.h"

namespace tavin::lyr::msg::sys::pimpl {
namespace {

using namespace std::chrono_literals;

TEST(DiscoverableSystemNode, OptionsAndTheirDefaults) {
    struct {
        std::vector<std::string> arguments;
        bool discovery;
        std::optional<std::string> name;
        std::string endpoint;
        bool webbuilder;
    } cases[] = {
        {{}, true, std::nullopt, "http://*/webbuilder", false},
        {{"--v2-discovery", "off", "--v2-name", "Rig", "--v2-webbuilder", "on", "--v2-webbuilder-endpoint",
          "http://builder/w"},
         false, "Rig", "http://builder/w", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        test::parse_program_options(c.arguments);
        Discoverable_system_node node;
        // The prefix is put before each option name, so that "name" is given as --v2-name on the
        // command line.
        node.load_options("v2-");
        EXPECT_EQ(node.discovery_enabled(), c.discovery);
        EXPECT_EQ(node.name_option.is_set, c.name.has_value());
        if (c.name) {
            EXPECT_EQ(node.name_option.value, *c.name);
        }
        EXPECT_EQ(node.webbuilder_endpoint_option.value, c.endpoint);
        EXPECT_EQ(node.webbuilder_option.value == po::Enable_option::On, c.webbuilder);
    }
    // The parsed options outlast this test, so they are set back to none for the tests that
    // follow.
    test::parse_program_options({});
}

// Runs the node on a thread; whether its run ended within the time.
bool run_ends_within(Discoverable_system_node& node, std::chrono::milliseconds time) {
    auto done = std::async(std::launch::async, [&] { node.run(); });
    const bool ended = done.wait_for(time) == std::future_status::ready;
    node.stop();
    done.wait();
    return ended;
}

TEST(DiscoverableSystemNode, TakenPortEndsTheRunWithAWarning) {
    TAVIN_IN_NETWORK_NAMESPACE();
    boost::asio::io_context context;
    boost::asio::ip::udp::socket taken(context,
                                       boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::any(), 5555));
    test::Log_capture capture;
    Discoverable_system_node node;
    node.set_control_url("tcp://*:12345");
    EXPECT_TRUE(run_ends_within(node, 5s));
    bool warned = false;
    // rfind with position 0 can match only at the start of the text, which makes this a prefix
    // test; the rest of the message may vary.
    for (const auto& record : capture.records())
        warned |= record.severity == log::Severity::Warning &&
                  record.text.rfind("Exception while starting discoverable: bind", 0) == 0;
    EXPECT_TRUE(warned);
}

TEST(DiscoverableSystemNode, RunsUntilStoppedAndHonoursAnEarlyStop) {
    TAVIN_IN_NETWORK_NAMESPACE();
    {
        Discoverable_system_node node;
        node.set_control_url("tcp://*:12345");
        EXPECT_FALSE(run_ends_within(node, 300ms));
    }
    Discoverable_system_node node;
    node.set_control_url("tcp://*:12345");
    // Stop comes before run here, so the node has to remember it: a run started afterwards must
    // end by itself and not go on as the one above does.
    node.stop();
    EXPECT_TRUE(run_ends_within(node, 2s));
}

// A control address on any port is described only once the server's port
// is known: the run starts then (here it meets the taken discovery port and
// warns), and a stop ends the wait.
TEST(DiscoverableSystemNode, OnAnyPortTheRunWaitsForTheBoundPort) {
    TAVIN_IN_NETWORK_NAMESPACE();
    boost::asio::io_context context;
    boost::asio::ip::udp::socket taken(context,
                                       boost::asio::ip::udp::endpoint(boost::asio::ip::address_v4::any(), 5555));
    test::Log_capture capture;
    const auto warned = [&] {
        for (const auto& record : capture.records())
            if (record.severity == log::Severity::Warning &&
                record.text.rfind("Exception while starting discoverable", 0) == 0)
                return true;
        return false;
    };
    {
        Discoverable_system_node node;
        node.set_control_url("tcp://*:0");
        auto done = std::async(std::launch::async, [&] { node.run(); });
        // With port 0 the run must neither end nor try to bind; a warning would show that it had
        // started too early.
        EXPECT_TRUE(test::nothing_within([&] { return warned() || done.wait_for(0s) == std::future_status::ready; }));
        // Supplying a real port releases the waiting run, which then meets the taken port, warns
        // and ends.
        node.set_control_url("tcp://*:41000");
        EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
        EXPECT_TRUE(warned());
        node.stop();
        done.wait();
    }
    Discoverable_system_node node;
    node.set_control_url("tcp://127.0.0.1:0");
    auto done = std::async(std::launch::async, [&] { node.run(); });
    // May come before or after the other thread enters run; in both cases the wait for a port that
    // is never supplied has to end.
    node.stop();
    EXPECT_EQ(done.wait_for(5s), std::future_status::ready);
    done.wait();
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl
