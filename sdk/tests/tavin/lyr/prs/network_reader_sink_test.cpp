#include "tavin/lyr/prs/network_reader_sink.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "presentation_fakes.h"
#include "support/child_process.h"
#include "support/free_port.h"
#include "support/log_capture.h"
#include "tavin/core/exception.h"
#include "tavin/lyr/prs/resolve_host_address.h"
#include "tavin/util/local_host_name.h"

namespace tavin::lyr::prs {
namespace {

using namespace std::chrono_literals;
using test::data_from;
using test::Log_capture;
using Severity = log::Severity;
using Clock = std::chrono::steady_clock;

// The Python network reader, bound to a free port of the address and
// taking `count` messages.
class Reader_peer {
public:
    Reader_peer(const std::string& address, int count)
        : child_(test::debian_python(), {std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/prs/network_reader_peer.py",
                                         std::string(TAVIN_BINARY_DIR) + "/gen/python", address + ":*",
                                         std::to_string(count)}) {
        const auto ready = child_.read_line().value_or("");
        if (ready.rfind("ready ", 0) != 0) throw std::runtime_error("the reader peer did not start");
        port_ = ready.substr(6);
    }
    const std::string& port() const noexcept { return port_; }
    ~Reader_peer() { child_.wait(); }
    // The SourceIds it took, once it is done.
    std::vector<std::string> taken() {
        auto lines = child_.read_all(30s);
        if (lines.empty() || lines.back() != "done") return {"not done"};
        lines.pop_back();
        return lines;
    }

private:
    test::Child_process child_;
    std::string port_;
};

TEST(NetworkReaderSink, DeliversEachMessageAsOneFrameToAPullReader) {
    const struct {
        const char* what;
        std::string address;
        std::function<std::shared_ptr<Network_reader_sink>(const std::string& port)> make;
    } cases[] = {
        {"this machine's host name is 127.0.0.1", "tcp://127.0.0.1",
         [](const std::string& port) {
             return make_network_reader_sink("T", "tcp://" + util::local_host_name() + ":" + port);
         }},
        {"an IPv6 endpoint", "tcp://[::1]",
         [](const std::string& port) {
             return std::make_shared<Network_reader_sink>("T", "tcp://[::1]:" + port, true);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reader_peer reader(c.address, 3);
        const auto sink = c.make(reader.port());
        ASSERT_TRUE(sink->connected());
        EXPECT_EQ(sink->endpoint(), c.address + ":" + reader.port());
        for (const char* id : {"a", "b", "c"}) sink->deliver(data_from(id));
        EXPECT_EQ(reader.taken(), (std::vector<std::string>{"a", "b", "c"}));
        EXPECT_EQ(sink->dropped(), 0u);
    }
}

TEST(NetworkReaderSink, NeverBlocksWhenTheReaderIsGone) {
    const std::string endpoint = test::unserved_tcp_endpoint();
    const auto sink = std::make_shared<Network_reader_sink>("T", endpoint, false);
    ASSERT_TRUE(sink->connected());
    const auto data = data_from("x");
    const Log_capture log;
    const auto start = Clock::now();
    for (int i = 0; i < 5000; ++i) sink->deliver(data);
    const auto elapsed = Clock::now() - start;
    EXPECT_LT(elapsed, 3s);
    EXPECT_GT(sink->dropped(), 0u);
    // At most one Warning a second, not one per message.
    int warnings = 0;
    for (const auto& record : log.records())
        if (record.severity == Severity::Warning) {
            ++warnings;
            EXPECT_EQ(record.text.rfind("T: Queue to '" + endpoint + "' is full: ", 0), 0u) << record.text;
        }
    EXPECT_GE(warnings, 1);
    EXPECT_LE(warnings, 1 + std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
}

TEST(NetworkReaderSink, DropsSilentlyWhenNotConnected) {
    const auto sink = std::make_shared<Network_reader_sink>("T", "tcp://127.0.0.1:port", false);
    EXPECT_FALSE(sink->connected());
    const Log_capture log;
    sink->deliver(data_from("x"));
    EXPECT_TRUE(log.records().empty());
    EXPECT_EQ(sink->dropped(), 0u);
}

TEST(ResolveHostAddress, PrefersThisMachineAndIpv4) {
    const struct {
        std::string host;
        std::string address;
    } cases[] = {
        {util::local_host_name(), "127.0.0.1"},
        {"localhost", "127.0.0.1"},
        {"127.0.0.2", "127.0.0.2"},
        {"::1", "::1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(resolve_host_address(c.host), c.address);
    }
    EXPECT_TRUE(is_ipv6_address("::1"));
    EXPECT_FALSE(is_ipv6_address("127.0.0.1"));
    EXPECT_THROW(resolve_host_address(""), Exception);
}

} // namespace
} // namespace tavin::lyr::prs
