#include "tavin/lyr/msg/sys/pimpl/network_client_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <zmq.hpp>

#include "support/collector.h"
#include "support/pty_pair.h"
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/statistics_client_node.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A peer that takes requests and never answers: a ROUTER socket on a free
// loopback port.
struct Silent_peer {
    Silent_peer() : socket(context, zmq::socket_type::router) {
        socket.set(zmq::sockopt::linger, 0);
        socket.bind("tcp://127.0.0.1:*");
        url = socket.get(zmq::sockopt::last_endpoint);
    }
    // Whether a request arrived within the time.
    bool took_request(std::chrono::milliseconds within = 5s) {
        zmq::pollitem_t item{socket.handle(), 0, ZMQ_POLLIN, 0};
        if (zmq::poll(&item, 1, within) == 0) return false;
        zmq::message_t part;
        while (socket.recv(part, zmq::recv_flags::dontwait) && part.more()) {
        }
        return true;
    }

    zmq::context_t context;
    zmq::socket_t socket;
    std::string url;
};

// Sends requests to the network client, addressed back to itself, and
// collects what comes back.
class Sender : public Node<Sender, System_bus> {
public:
    explicit Sender(std::shared_ptr<System_bus> bus) { attach("TEST_SENDER", std::move(bus), {}); }
    ~Sender() { detach(); }

    void receive(const Message_ptr& message) { replies.put(message); }

    void send(util::bus::Node_id target, pbc::MessageType type, int id) {
        auto base = std::make_shared<pbc::MessageBase>();
        base->mutable_request()->set_id(id);
        base->mutable_request()->set_type(type);
        auto message = std::make_shared<Message>(std::make_shared<Control_message_holder>(std::move(base)));
        message->broadcast = false;
        message->node_id = node_id();
        Message_type_extractor::extract(*message);
        ASSERT_TRUE(send_to(target, message));
    }

    test::Collector<Message_ptr> replies;
};

struct Client {
    std::shared_ptr<System_bus> bus = std::make_shared<System_bus>();
    Network_client_node node;
    Sender sender{bus};

    explicit Client(const std::string& url) {
        node.register_on(bus);
        node.set_url(url);
        node.on_layer_event(Layer_event::Start);
    }
};

// The event releases the transport while a request waits for its answer:
// the request comes back at once, unanswered, and the node is no longer
// connected.
void expect_released_at_once(Client& client, Layer_event event) {
    const auto start = Clock::now();
    client.node.on_layer_event(event);
    const auto replies = client.sender.replies.wait_for(1, 5s);
    EXPECT_LT(Clock::now() - start, 500ms);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_FALSE(replies[0]->is_response);
    EXPECT_FALSE(replies[0]->message->read()->has_response());
    EXPECT_FALSE(client.node.connected());
}

// Stop, Pause and Reset do not wait out an exchange against a peer that
// never answers (LOAD_COMPONENTS would wait 200 s): the exchange ends at
// once and the request comes back unanswered.
TEST(NetworkClientNode, ReleasingTheTransportCancelsTheExchangeUnderWay) {
    for (const auto event : {Layer_event::Stop, Layer_event::Pause, Layer_event::Reset}) {
        SCOPED_TRACE(static_cast<int>(event));
        Silent_peer peer;
        Client client(peer.url);
        ASSERT_TRUE(client.node.connected());
        client.sender.send(client.node.node_id(), pbc::LOAD_COMPONENTS, 81);
        ASSERT_TRUE(peer.took_request());
        expect_released_at_once(client, event);
    }
}

// The same over a serial line ("com://", a pseudo-terminal) whose peer
// never answers: the wait for the answer ends at once.
TEST(NetworkClientNode, ReleasingTheSerialLinkCancelsTheExchangeUnderWay) {
    for (const auto event : {Layer_event::Stop, Layer_event::Pause, Layer_event::Reset}) {
        SCOPED_TRACE(static_cast<int>(event));
        test::Pty_pair line;
        Client client("com://" + line.device());
        ASSERT_TRUE(client.node.connected());
        client.sender.send(client.node.node_id(), pbc::LOAD_COMPONENTS, 82);
        ASSERT_FALSE(line.read(1).empty());  // the request is on the line
        expect_released_at_once(client, event);
    }
}

// A client layer's periodic requests against a silent system for 60
// simulated seconds (ticks of 0.25 s), beside 100 requests of the
// application: the queue keeps one PING and one statistics request at
// most and 64 others; the rest are answered at once with an error.
TEST(NetworkClientNode, ASilentSystemKeepsTheQueueBounded) {
    Silent_peer peer;
    Client client(peer.url);
    Ping_client_node ping;
    ping.register_on(client.bus);
    ping.start(client.node.node_id(), nullptr);
    ping.on_layer_event(Layer_event::Start);
    system_v2::pimpl::Statistics_client_node statistics;
    statistics.register_on(client.bus);
    statistics.start(client.node.node_id(), nullptr);
    {
        // The pipeline runs: statistics are asked for.
        auto base = std::make_shared<pbc::MessageBase>();
        auto* event = base->add_events();
        event->set_type(pbc::events::NEW_PIPELINE_STATE);
        event->mutable_newpipelinestateevent()->set_state(pbc::events::NewPipelineStateEventMessage::RUNNINGSTATE_RUNNING);
        statistics.receive(std::make_shared<Message>(std::make_shared<Control_message_holder>(std::move(base))));
    }
    ASSERT_TRUE(statistics.enabled());

    constexpr int requests = 100;
    for (int id = 1; id <= requests; ++id) client.sender.send(client.node.node_id(), pbc::GET_SYSTEM_CATALOG, id);
    std::size_t most = 0;
    auto now = boost::posix_time::microsec_clock::universal_time();
    for (int tick = 0; tick < 240; ++tick) {
        now += boost::posix_time::milliseconds(250);
        ping.on_timer(now);
        statistics.on_timer(now);
        most = std::max(most, client.node.waiting_exchanges());
    }
    // The refused ones are answered at once, saying why.
    const auto replies = client.sender.replies.wait_for(requests - 65, 5s);
    most = std::max(most, client.node.waiting_exchanges());
    EXPECT_LE(most, 64u + 2u);
    ASSERT_GE(replies.size(), static_cast<std::size_t>(requests - 65));
    for (const auto& reply : replies) {
        const auto reader = reply->message->read();
        ASSERT_TRUE(reader->has_response());
        ASSERT_EQ(reader->response().errors_size(), 1);
        EXPECT_NE(reader->response().errors(0).description().find("the request was not sent"), std::string::npos);
    }
    client.node.on_layer_event(Layer_event::Stop);
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl
