#pragma once
// Runs a test's body in a network namespace of its own, for the tests that
// send or receive UDP broadcasts: nothing they send leaves the namespace,
// and the ports they bind are theirs alone.
//
//   TEST(Discoverer, BroadcastsToBothPorts) {
//       TAVIN_IN_NETWORK_NAMESPACE();
//       ...  // runs only inside the namespace
//   }
//
// Outside, the macro runs this test binary again, filtered to this one
// test, under `unshare -rn` (or `unshare -n` for root without user
// namespaces), and passes when that run passes (its output is shown when
// it fails); where no namespace can be made, the test is skipped with the
// reason. Inside, loopback is up and the limited broadcast
// 255.255.255.255 is routed over it from 127.0.0.1, so a broadcast reaches
// the sockets bound in the namespace. A body that finds itself in the
// namespace it was started from fails instead of running.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavin::test {

struct Network_namespace_run {
    enum class State { inside, ran, unavailable, refused };
    State state = State::unavailable;
    std::string reason;  // unavailable, refused
    int exit_status = -1;  // ran
    std::string output;    // ran
};

// See above; `timeout` bounds the nested run.
Network_namespace_run enter_network_namespace(std::chrono::seconds timeout = std::chrono::seconds(120));

// Inside a namespace: runs `ip` with the arguments; its exit status.
int run_ip(const std::vector<std::string>& arguments);

// The `ip` program of iproute2, or "" when it is not installed.
std::string ip_program();

} // namespace tavin::test

#define TAVIN_IN_NETWORK_NAMESPACE()                                                          \
    do {                                                                                       \
        const auto tavin_netns_run = ::tavin::test::enter_network_namespace();                \
        using tavin_netns_state = ::tavin::test::Network_namespace_run::State;                \
        if (tavin_netns_run.state == tavin_netns_state::unavailable)                           \
            GTEST_SKIP() << tavin_netns_run.reason;                                            \
        if (tavin_netns_run.state == tavin_netns_state::refused) {                             \
            ADD_FAILURE() << tavin_netns_run.reason;                                           \
            return;                                                                            \
        }                                                                                      \
        if (tavin_netns_run.state == tavin_netns_state::ran) {                                 \
            EXPECT_EQ(tavin_netns_run.exit_status, 0) << tavin_netns_run.output;               \
            return;                                                                            \
        }                                                                                      \
    } while (false)
