// The server layer's serial control link from the outside: a Python peer
// (its own framing, crcmod's FCS) on a pseudo-terminal it makes, pointed
// at by the link the layer is given as "v2-com-service".

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server_layer_fixture.h"
#include "support/child_process.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/lyr/msg/system_v2/server_node_set.h"
#include "tavin/run/runnable.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

using namespace std::chrono_literals;
using test::parse_peer_line;
using test::Peer_line;
using test::Server_layer;

// Starts the peer and waits until its link exists.
std::unique_ptr<test::Child_process> start_serial_peer(const std::string& link, int answers,
                                                       const std::vector<std::string>& steps) {
    // The peer reads these by position, so the caller's steps must come last, after the number of
    // answers.
    std::vector<std::string> arguments{
        std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/serial_peer.py",
        std::string(TAVIN_BINARY_DIR) + "/gen/python", link, "10000", std::to_string(answers)};
    arguments.insert(arguments.end(), steps.begin(), steps.end());
    auto peer = std::make_unique<test::Child_process>(test::debian_python(), arguments);
    // A server created before this line arrives could find no device at the link, and then it
    // starts without a port. The check does not stop the test, so the peer is returned even when
    // it fails.
    EXPECT_EQ(peer->read_line(10s), "ready");
    return peer;
}

std::vector<Peer_line> lines_of(test::Child_process& peer) {
    std::vector<Peer_line> lines;
    for (const auto& line : peer.read_all(20s)) lines.push_back(parse_peer_line(line));
    return lines;
}

// Expects one answer per id, in the order of `ids`, and then a closing "done" line: ids {1, 2, 3}
// need four lines, with lines[1] answering request 2. The size assertion guards the indexing
// below. A failed assertion here returns from this helper only, and the calling test goes on.
void expect_answered(const std::vector<Peer_line>& lines, const std::vector<int>& ids) {
    ASSERT_EQ(lines.size(), ids.size() + 1);
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const auto& line = lines[i];
        EXPECT_EQ(line.at("kind"), "answer");
        EXPECT_EQ(line.at("address"), "0");
        EXPECT_EQ(line.at("valid"), "1");
        EXPECT_EQ(line.at("request_id"), std::to_string(ids[i]));
        // Checked before the lookup below, so that an answer without this field is reported under
        // its request id.
        ASSERT_TRUE(line.count("response_to"));
        EXPECT_EQ(line.at("response_to"), std::to_string(ids[i]));
        EXPECT_EQ(line.at("response_type"), "58");
    }
    EXPECT_EQ(lines.back().at("kind"), "done");
}

// The search is case-sensitive, hence the two spellings. Matches keep their logged order.
std::vector<std::string> serial_texts(const test::Log_capture& capture) {
    std::vector<std::string> texts;
    for (const auto& text : capture.texts())
        if (text.find("Serial") != std::string::npos || text.find("serial") != std::string::npos)
            texts.push_back(text);
    return texts;
}

// Destroys the server and waits until no read completion holds its port
// and the pool is left to the caller's `owners` references, so that it
// does not go on one of its own threads while the process exits.
void destroy_and_release(Server_layer& server, const std::shared_ptr<ext::bst::asio::Io_service_context>& pool,
                         long owners) {
    // Taken while the layer still exists, and weak so that this check does not itself keep the
    // port alive.
    const std::weak_ptr<sys::pimpl::Serial_service::Port> port =
        server.layer()->server_nodes().serial_service->port();
    server.destroy();
    // Destroying the server may leave a read completion still holding the port, so its end is
    // polled for rather than expected at once.
    EXPECT_TRUE(test::eventually([&] { return port.expired(); }));
    EXPECT_TRUE(test::owners_at_most(pool, owners));
}

TEST(SerialRoad, PingsAreAnsweredInOrderOnTheLine) {
    const auto pool = ext::bst::asio::Io_service_context::instance();
    // Counted before the server takes references of its own. The count includes `pool` here, so
    // the teardown waits for this level and not for zero.
    const long pool_owners = pool.use_count();
    test::Temp_dir dir;
    const std::string link = (dir / "ttyServer").string();
    // The second step carries two requests, so the two steps together call for three answers.
    auto peer = start_serial_peer(link, 3, {"ping:1", "pings:2,3"});
    Server_layer server({"--v2-com-service", link});
    const auto& runnables = server.runnables();
    // The open port adds a third runnable to the two that a server without a port has. The
    // assertion also guards the call to back().
    ASSERT_EQ(runnables.size(), 3u);
    EXPECT_EQ(runnables.back()->type(), run::Runnable::non_blocking);
    expect_answered(lines_of(*peer), {1, 2, 3});
    EXPECT_EQ(peer->wait(), 0);
    destroy_and_release(server, pool, pool_owners);
}

// One server outlives two peers that use the same link path, so the second answer shows that it
// picked up the new device without being restarted.
TEST(SerialRoad, LinkAnswersAgainAfterItIsTornDownAndRecreated) {
    const auto pool = ext::bst::asio::Io_service_context::instance();
    const long pool_owners = pool.use_count();
    test::Temp_dir dir;
    const std::string link = (dir / "ttyServer").string();
    auto first = start_serial_peer(link, 1, {"ping:1"});
    Server_layer server({"--v2-com-service", link});
    expect_answered(lines_of(*first), {1});
    EXPECT_EQ(first->wait(), 0);
    // The first peer is gone before the second one makes its link at the same path.
    first.reset();

    auto second = start_serial_peer(link, 1, {"ping:2"});
    expect_answered(lines_of(*second), {2});
    destroy_and_release(server, pool, pool_owners);
}

TEST(SerialRoad, WithoutTheOptionNoPortIsOpenedAndNothingLogged) {
    // Created ahead of the server so that messages logged during startup are captured too.
    test::Log_capture capture;
    Server_layer server;
    EXPECT_EQ(server.runnables().size(), 2u);
    const auto& nodes = server.layer()->server_nodes();
    ASSERT_TRUE(nodes.serial_service);
    // Without the option the service, the processor and the bridge are still built and joined;
    // just the port stays null.
    EXPECT_FALSE(nodes.serial_service->port());
    EXPECT_TRUE(nodes.serial_processor && nodes.serial_processor->bridged());
    EXPECT_TRUE(nodes.serial_bridge);
    EXPECT_EQ(serial_texts(capture), std::vector<std::string>{});
}

// A failed open costs the layer its port and the third runnable, but not its start: the other two
// runnables remain and no node slot is left empty.
TEST(SerialRoad, MissingDeviceIsLoggedAndTheLayerStillStarts) {
    test::Log_capture capture;
    test::Temp_dir dir;
    Server_layer server({"--v2-com-service", (dir / "ttyMissing").string()});
    EXPECT_TRUE(server.layer()->running());
    EXPECT_EQ(server.runnables().size(), 2u);
    EXPECT_TRUE(server.layer()->server_nodes().empty_slots().empty());
    const auto texts = serial_texts(capture);
    ASSERT_EQ(texts.size(), 1u);
    // rfind with position 0 matches at the start only, so the test fixes the prefix and leaves the
    // reason that follows it open.
    EXPECT_EQ(texts[0].rfind("Serial-Service init::open: ", 0), 0u) << texts[0];
    EXPECT_TRUE(test::logged(capture, log::Severity::Error, texts[0]));
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
