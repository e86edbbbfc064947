/*
 * Runs a Discoverable on its own context thread and questions it with a separate discovery peer
 * process, whose parsed answers are compared with what the system should describe. Each test first
 * enters a network namespace, so the fixed UDP port 5555 and the interfaces belong to it alone.
 * The peer's request lists services, and each tcp pull service among them is where one answer is
 * expected. The last test puts the peer in a second namespace to show which address the answer
 * goes to.
 */
#include "tavin/net/discover/discoverable.h"

#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "support/discovery_peer.h"
#include "support/free_port.h"
#include "support/network_namespace.h"
#include "support/running_io_context.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/util/local_host_name.h"

namespace tavin::net::discover {
namespace {

// A discoverable Silver Newt system on UDP 5555, answering on its own
// context thread.
class Running_discoverable {
public:
    // The discoverable is built on the calling thread, but start is posted so that it runs on the
    // context's thread, where the handlers run too. The constructor may therefore return before
    // start has run.
    explicit Running_discoverable(const std::string& control_url,
                                  const std::optional<std::string>& webbuilder = std::nullopt) {
        auto& discoverable = running_.hold(std::make_unique<Discoverable>(
            System_version::System_v2_silver_newt, control_url, "guid-7", running_.context, webbuilder));
        boost::asio::post(running_.context, [&discoverable] { discoverable.start(); });
    }

private:
    test::Running_io_context running_;
};

std::string pull(std::uint16_t port) { return "7,tcp://*:" + std::to_string(port); }

TEST(Discoverable, AnswersWithTheSystemsDescription) {
    TAVIN_IN_NETWORK_NAMESPACE();
    test::Temp_dir dir;
    const auto pull_port = test::free_tcp_port();
    Running_discoverable system("tcp://*:12345");
    // After the target address and port come the host name the request gives, the seconds the peer
    // has, and the requester's own address. The icon argument names the file in which the received
    // icon is found below.
    auto peer = test::start_discovery_peer(
        "request", {"127.0.0.1", "5555", "requester", "1.5", "127.0.0.1", pull(pull_port),
                    "icon=" + (dir / "icon.svg").string()});
    auto got = test::read_answers(*peer);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    // Only the control URL was passed in. The events URL is derived from it by adding one to the
    // port, so 12345 gives 12346. With no webbuilder there are just these two services.
    const std::pair<const char*, std::string> expected[] = {
        {"port", std::to_string(pull_port)},
        {"request", "0"},
        {"response", "0"},
        {"events", "1"},
        {"event_type", "54"},
        {"systems", "1"},
        {"system", "1"},
        {"system_version", "2"},
        {"hostname", util::local_host_name()},
        {"guid", "guid-7"},
        {"name", "-"},
        {"icon_size", "4002"},
        {"services", "2"},
        {"s0_url", "tcp://*:12345"},
        {"s0_urn", "tavin:service/control"},
        {"s0_protocol", "5"},
        {"s1_url", "tcp://*:12346"},
        {"s1_urn", "tavin:service/events"},
        {"s1_protocol", "3"},
    };
    auto& answer = got->front();
    for (const auto& [key, value] : expected) EXPECT_EQ(answer[key], value) << key;
    // The icon must be well-formed XML. Joining stderr to stdout puts the parser's complaints into
    // the failure message.
    const auto lint = test::shell("xmllint --noout " + test::shell_quote((dir / "icon.svg").string()) + " 2>&1");
    EXPECT_EQ(lint.exit_code, 0) << lint.out;
}

TEST(Discoverable, DescribesTheWebbuilderOnlyForHttp) {
    TAVIN_IN_NETWORK_NAMESPACE();
    // For http the star is replaced by the local host name and a third service appears. An https
    // endpoint is left out, so the count stays at 2 and the empty url marks that there is nothing
    // more to compare.
    struct {
        std::string endpoint;
        std::string services;
        std::string url;
    } cases[] = {
        {"http://*/webbuilder", "3", "http://" + util::local_host_name() + "/webbuilder"},
        {"https://*/webbuilder", "2", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint);
        const auto pull_port = test::free_tcp_port();
        // Declared inside the loop so that it is destroyed before the next pass starts another
        // system on the same UDP port.
        Running_discoverable system("tcp://*:12345", c.endpoint);
        auto peer = test::start_discovery_peer("request",
                                               {"127.0.0.1", "5555", "requester", "1.5", "127.0.0.1", pull(pull_port)});
        auto got = test::read_answers(*peer);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), 1u);
        auto& answer = got->front();
        EXPECT_EQ(answer["services"], c.services);
        if (c.url.empty()) continue;
        EXPECT_EQ(answer["s2_url"], c.url);
        EXPECT_EQ(answer["s2_urn"], "tavin:service/webbuilder");
        EXPECT_EQ(answer["s2_protocol"], "9");
        // The braces are literal placeholders in the URL, to be expected unfilled in the answer.
        EXPECT_EQ(answer["s2_0_url"], c.url + "?action=edit&id={id}&type={type}");
        EXPECT_EQ(answer["s2_0_urn"], "tavin:service/webbuilder/edit");
    }
}

TEST(Discoverable, AnswersEachPullServiceUpToFour) {
    TAVIN_IN_NETWORK_NAMESPACE();
    struct {
        std::string name;
        std::vector<std::string> services;  // "pull", "rep", "ipc"
        std::size_t answers;
    } cases[] = {
        {"one pull", {"pull"}, 1},
        {"not pull", {"rep"}, 0},
        {"two pulls around a rep", {"pull", "rep", "pull"}, 2},
        // Only tcp reaches the requester's address.
        {"ipc pull", {"ipc"}, 0},
        {"five pulls", {"pull", "pull", "pull", "pull", "pull"}, 4},
    };
    Running_discoverable system("tcp://*:12345");
    for (const auto& c : cases) {
        // Four answers get 1.0 + 0.4 * 4 = 2.6 seconds. A case that expects none still has one
        // second in which a wrong answer could show up.
        SCOPED_TRACE(c.name);
        // Each answer waits out the client's connect delay.
        const auto seconds = std::to_string(1.0 + 0.4 * static_cast<double>(c.answers));
        std::vector<std::string> arguments{"127.0.0.1", "5555", "requester", seconds, "127.0.0.1"};
        // Holds the pull ports alone, in request order, because the answers are compared by
        // position. For "pull, rep, pull" the second answer must match the third service's port.
        // With five pulls the fifth port is never compared, as only four answers come.
        std::vector<std::string> ports;
        const auto free_ports = test::free_tcp_ports(c.services.size());
        for (std::size_t i = 0; i < c.services.size(); ++i) {
            const auto& service = c.services[i];
            const auto port = std::to_string(free_ports[i]);
            if (service == "pull") ports.push_back(port);
            arguments.push_back(service == "pull" ? "7,tcp://*:" + port
                                : service == "rep" ? "5,tcp://*:" + port
                                                   : "7,ipc://discovery:" + port);
        }
        auto peer = test::start_discovery_peer("request", arguments);
        auto got = test::read_answers(*peer);
        ASSERT_TRUE(got);
        ASSERT_EQ(got->size(), c.answers);
        for (std::size_t i = 0; i < got->size(); ++i) EXPECT_EQ((*got)[i]["port"], ports[i]);
    }
}

TEST(Discoverable, IgnoresGarbageAndCutDatagramsAndGoesOn) {
    TAVIN_IN_NETWORK_NAMESPACE();
    Running_discoverable system("tcp://*:12345");
    const auto pull_port = test::free_tcp_port();
    // The single answer belongs to the pull service. The "big" and "garbage" arguments must draw
    // no answer, nor keep the system from handling the valid request.
    auto peer = test::start_discovery_peer(
        "request", {"127.0.0.1", "5555", "requester", "2", "127.0.0.1", "big", "garbage", pull(pull_port)});
    const auto got = test::read_answers(*peer);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->size(), 1u);
}

TEST(Discoverable, AnswersTheSenderWhateverHostTheRequestNames) {
    TAVIN_IN_NETWORK_NAMESPACE();
    // The requester lives in a namespace of its own behind a veth pair:
    // 192.0.2.1 here, 192.0.2.2 there. It names another host and another
    // address; the answer must still reach it.
    test::Temp_dir dir;
    const std::string ip = test::ip_program();
    const auto go = (dir / "go").string();
    const auto pull_port = std::to_string(test::free_tcp_port());
    auto command = test::discovery_peer_command(
        "request", {"192.0.2.1", "5555", "elsewhere.invalid", "3", "192.0.2.2", "7,tcp://198.51.100.7:" + pull_port});
    // The shell prints its process id, by which the test can move v1 into its namespace, then
    // polls for the go file for at most 200 * 0.05 = 10 seconds. Only then does it configure v1,
    // which must have arrived by that time. The exec replaces the shell with the peer command. The
    // "sh" argument after the script fills $0, so that "$@" is exactly that command.
    const std::string script =
        "echo $$; i=0; while [ ! -e " + test::shell_quote(go) + " ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done; " +
        ip + " link set lo up && " + ip + " addr add 192.0.2.2/24 dev v1 && " + ip + " link set v1 up && exec \"$@\"";
    std::vector<std::string> arguments{"-n", "/bin/sh", "-c", script, "sh"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    test::Child_process peer("/usr/bin/unshare", arguments);
    const auto pid = peer.read_line();
    ASSERT_TRUE(pid);
    // The pid has to be read first, because netns selects the namespace through a living process.
    ASSERT_EQ(test::run_ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1", "netns", *pid}), 0);
    ASSERT_EQ(test::run_ip({"addr", "add", "192.0.2.1/24", "dev", "v0"}), 0);
    ASSERT_EQ(test::run_ip({"link", "set", "v0", "up"}), 0);
    Running_discoverable system("tcp://*:12345");
    // Releases the peer only after both the link and the system have been set up, so its request
    // does not go out into nothing.
    std::ofstream(go) << "go";
    auto got = test::read_answers(peer);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->size(), 1u);
    EXPECT_EQ(got->front()["port"], pull_port);
    EXPECT_EQ(got->front()["event_type"], "54");
}

} // namespace
} // namespace tavin::net::discover
