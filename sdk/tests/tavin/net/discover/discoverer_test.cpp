/*
 * Checks what a Discoverer sends and how it reports failure. A listening peer process prints each
 * datagram it receives as a line, which is parsed and compared field by field for every mode. The
 * second test removes the broadcast route, so that sending fails and the remembered result and the
 * log can be examined.
 */
#include "tavin/net/discover/discoverer.h"

#include <gtest/gtest.h>

#include "support/discovery_peer.h"
#include "support/log_capture.h"
#include "support/network_namespace.h"
#include "support/peer_line.h"
#include "tavin/util/local_host_name.h"

namespace tavin::net::discover {
namespace {

TEST(Discoverer, BroadcastsTheRequestToTheModesPort) {
    TAVIN_IN_NETWORK_NAMESPACE();
    auto listener = test::start_discovery_peer("listen", {"3", "5555", "4444"});
    // A datagram sent before the listener has its sockets open would be lost, so the test waits
    // for this line.
    ASSERT_EQ(listener->read_line(), "ready");
    struct {
        int mode;
        std::string port;
        // Modes 2 and 0 both go to port 5555 and mode 1 goes to 4444.
        std::string url;
    } cases[] = {{2, "5555", "tcp://*:5556"}, {1, "4444", "tcp://127.0.0.1:7000"}, {0, "5555", "tcp://*:1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Discoverer discoverer(c.mode);
        discoverer.add_service(c.url);
        discoverer.broadcast();
        EXPECT_TRUE(discoverer.last_broadcast_succeeded());
        // The time limit turns a missing datagram into a failure instead of a hang.
        const auto line = listener->read_line(std::chrono::seconds(3));
        ASSERT_TRUE(line);
        auto got = test::parse_peer_line(*line);
        EXPECT_EQ(got["kind"], "datagram");
        EXPECT_EQ(got["port"], c.port);
        EXPECT_EQ(got["json"], "1") << *line;
        EXPECT_EQ(got["keys"], "Request");
        EXPECT_EQ(got["id"], "0");
        EXPECT_EQ(got["type"], "79");
        EXPECT_EQ(got["hostname"], util::local_host_name());
        EXPECT_EQ(got["services"], "1");
        EXPECT_EQ(got["name"], "Discovery_Service");
        EXPECT_EQ(got["urn"], "tavin:service/discovery");
        EXPECT_EQ(got["protocol"], "7");
        EXPECT_EQ(got["url"], c.url);
    }
}

TEST(Discoverer, FailedBroadcastIsRemembered) {
    TAVIN_IN_NETWORK_NAMESPACE();
    // Without the broadcast route the datagram cannot leave.
    ASSERT_EQ(test::run_ip({"route", "del", "broadcast", "255.255.255.255", "dev", "lo", "table", "local"}), 0);
    test::Log_capture capture;
    Discoverer discoverer(2);
    discoverer.add_service("tcp://*:5556");
    discoverer.broadcast();
    EXPECT_FALSE(discoverer.last_broadcast_succeeded());
    EXPECT_EQ(discoverer.send_request(5555), 0u);
    // Folded: one Warning for both failures.
    int warnings = 0;
    // Calling rfind with position 0 tests for a prefix, so the error text that follows may vary.
    for (const auto& record : capture.records())
        if (record.severity == log::Severity::Warning &&
            record.text.rfind("Discoverer: broadcast to port 5555 failed: ", 0) == 0)
            ++warnings;
    EXPECT_EQ(warnings, 1);
}

} // namespace
} // namespace tavin::net::discover
