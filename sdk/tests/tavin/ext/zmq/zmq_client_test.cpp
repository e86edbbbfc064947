#include "tavin/ext/zmq/zmq_client.h"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/log/core.hpp>
#include <boost/log/sinks/unlocked_frontend.hpp>
#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/log/forwarding_backend.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "support/bound_endpoint.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "zmq_fixture.h"

namespace tavin::ext::zmq {
namespace {

using namespace std::chrono_literals;
using tavin::test::Bound_endpoint;
using namespace tavin::ext::zmq::test;
using Clock = std::chrono::steady_clock;

using Control_transcoder = msg::zmq::Safe_transcoder<Control_message_safe>;
using Requester = Zmq_client<Control_message_safe, Control_transcoder, std::true_type>;
using Control_sender = Zmq_client<Control_message_safe, Control_transcoder>;
using Data_sender = Zmq_client<Base_type_safe, msg::zmq::Safe_transcoder<Base_type_safe>>;

struct Echo_processor {
    Control_message_safe process(const Control_message_safe& message) {
        msg::controlmessages::v1::mutable_response_for_request(*message->write());
        return message;
    }
};
using Control_server = Zmq_server<Control_message_safe, Echo_processor, Control_transcoder>;

TEST(ZmqClient, RequestsFromAPythonReplier) {
    auto peer = start_peer("control", "rep", Bound_endpoint::any_port, {"1"});
    const auto endpoint = read_bound_endpoint(*peer);
    ASSERT_EQ(peer->read_line(), "ready");
    Requester client(socket_kind::req, endpoint, 0, no_socket_hook(), no_socket_hook());
    const auto ping = make_ping(21);
    const auto answer = client.request(ping, 5000);
    ASSERT_NE(answer, ping);
    ASSERT_TRUE(answer->read()->has_response());
    EXPECT_EQ(answer->read()->response().responseto(), 21);

    const auto report = parse_report(peer->read_line().value_or(""));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->parts, 1);
    EXPECT_EQ(report->hex, to_hex_digits(bytes_of(ping)));
    EXPECT_EQ(peer->read_line(), "answer hex=" + to_hex_digits(bytes_of(answer)));
    EXPECT_EQ(peer->wait(), 0);
}

TEST(ZmqClient, PublishesAndPushesToPythonPeers) {
    const auto data = make_base_type("lidar", 1024);
    {
        SCOPED_TRACE("PUB");
        const Bound_endpoint bound;
        Data_sender publisher(socket_kind::pub, Bound_endpoint::any_port, 0, no_socket_hook(), bound.hook());
        auto peer = start_peer("base", "sub", bound.wait(), {"1"});
        ASSERT_EQ(peer->read_line(), "ready");
        // A subscriber misses what is published before its subscription
        // arrives: publish until it has one.
        std::optional<std::string> line;
        for (int i = 0; i < 250 && !line; ++i) {
            ASSERT_TRUE(publisher.send(data));
            line = peer->read_line(20ms);
        }
        const auto report = parse_report(line.value_or(""));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->parts, 1);
        EXPECT_EQ(report->hex, to_hex_digits(bytes_of(data)));
        EXPECT_TRUE(report->valid);
    }
    {
        SCOPED_TRACE("PUSH");
        auto peer = start_peer("control", "pull", Bound_endpoint::any_port, {"1"});
        const auto endpoint = read_bound_endpoint(*peer);
        ASSERT_EQ(peer->read_line(), "ready");
        Control_sender pusher(socket_kind::push, endpoint, 0, no_socket_hook(), no_socket_hook());
        const auto ping = make_ping(4);
        ASSERT_TRUE(pusher.send(ping));
        const auto report = parse_report(peer->read_line().value_or(""));
        ASSERT_TRUE(report);
        EXPECT_EQ(report->parts, 1);
        EXPECT_EQ(report->hex, to_hex_digits(bytes_of(ping)));
        EXPECT_TRUE(report->valid);
    }
}

TEST(ZmqClient, RequestWithoutServerReturnsTheRequestAndWorksOnceAServerAppears) {
    // The server comes after the client, at an address known before: a
    // socket file of this test's own, which no other test can take.
    const tavin::test::Temp_dir dir;
    const std::string endpoint = "ipc://" + (dir / "server").string();
    Requester client(socket_kind::req, endpoint, 0, no_socket_hook(), no_socket_hook());
    ASSERT_TRUE(client.connected());
    const auto ping = make_ping(1);
    const auto begin = Clock::now();
    EXPECT_EQ(client.request(ping, 150), ping);
    EXPECT_GE(Clock::now() - begin, 150ms);
    EXPECT_TRUE(client.connected());  // a fresh socket, ready to send again

    auto server = std::make_shared<Control_server>(socket_kind::rep, endpoint, std::make_shared<Echo_processor>(),
                                                   50, -1, no_socket_hook(), no_socket_hook());
    Loop_thread loop(server);
    const auto answer = client.request(make_ping(2), 5000);
    ASSERT_TRUE(answer->read()->has_response());
    EXPECT_EQ(answer->read()->response().responseto(), 2);
}

TEST(ZmqClient, FailedOpenLeavesTheClientSilent) {
    tavin::test::Log_capture capture;
    Control_sender publisher(socket_kind::pub, "tcp://no-such-interface-x:1", 0, no_socket_hook(),
                             no_socket_hook());
    EXPECT_FALSE(publisher.connected());
    EXPECT_FALSE(publisher.send(make_ping(1)));

    Requester requester(socket_kind::req, "not an endpoint", 0, no_socket_hook(), no_socket_hook());
    const auto ping = make_ping(2);
    const auto begin = Clock::now();
    EXPECT_EQ(requester.request(ping, 5000), ping);
    EXPECT_LT(Clock::now() - begin, 1s);  // no poll: at once

    // A hook is part of the open: its failure is a failed open too.
    Requester hooked(socket_kind::req, "tcp://127.0.0.1:9", 0, Socket_hook(), no_socket_hook());
    EXPECT_FALSE(hooked.connected());

    int warnings = 0;
    for (const auto& record : capture.records())
        if (record.severity == log::Severity::Warning && record.text.rfind("Exception: ", 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 3);
}

// A failure is logged once the socket's lock is free: a log record may be
// published as an event through a client of this kind by a thread holding
// the publishing node's lock, which another thread holds while it sends
// through the same client. Here whoever takes the record asks the client
// something on another thread; that answer must not wait for the logging.
TEST(ZmqClient, FailuresAreLoggedWithTheSocketFree) {
    std::atomic<Control_sender*> watched{nullptr};
    std::atomic<int> free_when_logged{0};
    std::atomic<int> held_when_logged{0};
    std::mutex askers_mutex;
    std::vector<std::thread> askers;
    auto backend = boost::make_shared<log::Forwarding_backend>([&](const log::Forwarded_record&) {
        Control_sender* client = watched.load();
        if (client == nullptr) return;
        auto answered = std::make_shared<std::promise<void>>();
        auto future = answered->get_future();
        {
            std::lock_guard lock(askers_mutex);
            askers.emplace_back([client, answered] {
                (void)client->connected();
                answered->set_value();
            });
        }
        (future.wait_for(2s) == std::future_status::ready ? free_when_logged : held_when_logged)++;
    });
    auto sink = boost::make_shared<boost::log::sinks::unlocked_sink<log::Forwarding_backend>>(backend);
    boost::log::core::get()->add_sink(sink);

    // The second publisher's address is taken by the first: its open fails.
    const Bound_endpoint bound;
    Control_sender first(socket_kind::pub, Bound_endpoint::any_port, 0, no_socket_hook(), bound.hook());
    Control_sender second(socket_kind::pub, bound.wait(), 0, no_socket_hook(), no_socket_hook());
    ASSERT_FALSE(second.connected());
    watched = &second;
    second.open_socket();
    watched = nullptr;

    boost::log::core::get()->remove_sink(sink);
    for (auto& asker : askers) asker.join();
    EXPECT_GE(free_when_logged.load(), 1);
    EXPECT_EQ(held_when_logged.load(), 0) << "logged while holding the socket";
}

TEST(ZmqClient, ConcurrentRequestsEachGetTheirOwnAnswer) {
    const Bound_endpoint bound;
    auto server = std::make_shared<Control_server>(socket_kind::rep, Bound_endpoint::any_port,
                                                   std::make_shared<Echo_processor>(), 50, -1, no_socket_hook(),
                                                   bound.hook());
    Loop_thread loop(server);
    Requester client(socket_kind::req, bound.wait(), 0, no_socket_hook(), no_socket_hook());
    std::atomic<int> matched{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const int id = t * 100 + i;
                const auto answer = client.request(make_ping(id), 5000);
                const auto reader = answer->read();
                if (reader->has_response() && reader->response().responseto() == id) ++matched;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(matched, 100);
}

} // namespace
} // namespace tavin::ext::zmq
