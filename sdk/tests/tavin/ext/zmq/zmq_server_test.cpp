/*
 * Runs Zmq_server over real ZeroMQ sockets, with Python peers or an in-process client at the other
 * end, and checks what it answers, hands on, logs and prints. The server's loop runs on a thread
 * of its own while the test thread polls counters and collected messages, so what the two share is
 * atomic or behind a mutex. Servers that bind to any port report the real endpoint through a hook,
 * and the test waits for it before it starts a peer. Captures of log and stdout begin before the
 * loop does, and exact counts are checked once the loop has been joined or the peer has its
 * answer.
 */
#include "tavin/ext/zmq/zmq_server.h"

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zmq.hpp>

#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/zmq/simple_processor.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/ext/zmq/zmq_client.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/run/blocking_runnable_wrapper.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "support/bound_endpoint.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/nothing_within.h"
#include "zmq_fixture.h"

namespace tavin::ext::zmq {
namespace {

using namespace std::chrono_literals;
using tavin::test::eventually;
using tavin::test::Bound_endpoint;
using tavin::test::nothing_within;
using namespace tavin::ext::zmq::test;
using Clock = std::chrono::steady_clock;

// Answers every request in its own holder, as the server's nodes do.
struct Answering_processor {
    // Atomic because the server's thread increments it while the test thread may read it.
    std::atomic<int> calls{0};
    Control_message_safe process(const Control_message_safe& message) {
        ++calls;
        // The response is written into the request's own holder, so the handle returned is the one
        // that came in.
        msg::controlmessages::v1::mutable_response_for_request(*message->write());
        return message;
    }
};

// Keeps what a SUB or PULL server hands over.
template <typename Holder>
struct Collector {
    // Guards received, which the server's thread fills while the test thread polls size() and
    // first().
    std::mutex mutex;
    std::vector<std::string> received;
    // The processor keeps a pointer to this collector, so the collector must outlive the server's
    // loop. The tests declare it before the Loop_thread, which is destroyed first and joins.
    std::shared_ptr<Simple_processor<Holder>> processor() {
        return std::make_shared<Simple_processor<Holder>>([this](const Holder& message) {
            std::lock_guard lock(mutex);
            received.push_back(message->read()->SerializeAsString());
        });
    }
    std::size_t size() {
        std::lock_guard lock(mutex);
        return received.size();
    }
    // Returns a copy made under the lock, since a push_back on the other thread could move the
    // elements of the vector.
    std::string first() {
        std::lock_guard lock(mutex);
        return received.empty() ? std::string() : received.front();
    }
};

using Control_transcoder = msg::zmq::Safe_transcoder<Control_message_safe>;
using Control_server = Zmq_server<Control_message_safe, Answering_processor, Control_transcoder>;
template <typename Holder>
using Receiving_server = Zmq_server<Holder, Simple_processor<Holder>, msg::zmq::Safe_transcoder<Holder>>;

// Makes the expected answer with the same call Answering_processor uses, so a comparison against
// it tests the transport and not the content of a response.
std::string answer_bytes(int id) {
    auto expected = make_ping(id);
    msg::controlmessages::v1::mutable_response_for_request(*expected->write());
    return bytes_of(expected);
}

TEST(ZmqServer, AnswersAPythonRequesterWithOneFrameOfTheAnswer) {
    auto processor = std::make_shared<Answering_processor>();
    const Bound_endpoint bound;
    // 50 is the poll timeout in milliseconds and -1 the idle budget, which here means no reconnect
    // for lack of traffic. The first hook gets the socket when it is created, the second reports
    // where it was bound.
    auto server = std::make_shared<Control_server>(socket_kind::rep, Bound_endpoint::any_port, processor, 50, -1,
                                                   no_socket_hook(), bound.hook());
    Loop_thread loop(server);
    // The port is chosen at bind time, on the loop's thread, so this has to come after the loop
    // starts and before the peer is given an endpoint.
    const auto endpoint = bound.wait();
    auto peer = start_peer("control", "req", endpoint, {"5000", to_hex_digits(bytes_of(make_ping(7)))});
    const auto report = parse_report(peer->read_line().value_or(""));
    ASSERT_TRUE(report);
    EXPECT_EQ(report->parts, 1);
    EXPECT_EQ(report->hex, to_hex_digits(answer_bytes(7)));
    EXPECT_TRUE(report->valid);
    EXPECT_TRUE(report->response);
    EXPECT_EQ(peer->wait(), 0);
    EXPECT_EQ(processor->calls, 1);
}

TEST(ZmqServer, TakesMessagesFromPythonPublishersAndPushers) {
    // SUB connects to a publisher; PULL is bound and a pusher connects.
    const auto data = make_base_type("camera-1", 100);
    const auto control = make_ping(3);
    {
        SCOPED_TRACE("SUB");
        auto publisher = start_peer("base", "pub", Bound_endpoint::any_port, {to_hex_digits(bytes_of(data)), "8"});
        const auto endpoint = read_bound_endpoint(*publisher);
        // The peer prints its "bound" line first and "ready" second, so the two reads must stay in
        // this order.
        ASSERT_EQ(publisher->read_line(), "ready");
        Collector<Base_type_safe> collector;
        auto server = std::make_shared<Receiving_server<Base_type_safe>>(
            socket_kind::sub, endpoint, collector.processor(), 50, -1, no_socket_hook(), no_socket_hook());
        Loop_thread loop(server);
        // A subscriber misses whatever is published before its subscription arrives, so the test
        // asks for at least two copies of the repeated message and not for an exact number.
        ASSERT_TRUE(eventually([&] { return collector.size() >= 2; }));
        EXPECT_EQ(collector.first(), bytes_of(data));
    }
    {
        SCOPED_TRACE("PULL");
        Collector<Control_message_safe> collector;
        const Bound_endpoint bound;
        auto server = std::make_shared<Receiving_server<Control_message_safe>>(
            socket_kind::pull, Bound_endpoint::any_port, collector.processor(), 50, -1, no_socket_hook(), bound.hook());
        Loop_thread loop(server);
        auto pusher = start_peer("control", "push", bound.wait(), {to_hex_digits(bytes_of(control))});
        EXPECT_EQ(pusher->read_line(), "sent");
        // A push socket queues for its peer where a publisher would drop, so here exactly one
        // message is expected.
        ASSERT_TRUE(eventually([&] { return collector.size() == 1; }));
        EXPECT_EQ(collector.first(), bytes_of(control));
    }
}

// One requester sends all the bad requests and then a good ping over the same connection. A REP
// socket has to answer a request before it can take the next one, so a refused request still gets
// an empty message back; without it the requester would be stuck.
TEST(ZmqServer, MalformedRequestsNeverReachTheProcessorAndTheNextPeerIsServedAtOnce) {
    auto processor = std::make_shared<Answering_processor>();
    const Bound_endpoint bound;
    auto server =
        std::make_shared<Control_server>(socket_kind::rep, Bound_endpoint::any_port, processor, 500, -1,
                                         max_message_size_hook(discovery_answer_size_limit), bound.hook());
    tavin::test::Log_capture capture;
    Loop_thread loop(server);
    const auto endpoint = bound.wait();
    const auto ping = to_hex_digits(bytes_of(make_ping(9)));
    struct {
        const char* name;
        // Hex text of the request; commas separate the parts of a multipart message.
        std::string request;
        bool answered_empty;  // else dropped by ZeroMQ: no answer at all
    } cases[] = {
        {"random bytes", "ff13a7c2009e", true},
        {"missing required Type", "0a020801", true},
        {"unknown type number 9999", "0a050801108f4e", true},
        {"three parts", ping + "," + ping + "," + ping, true},
        {"oversized", "big:" + std::to_string(discovery_answer_size_limit + 1), false},
    };
    // The order of the arguments is the order of the peer's output lines, so the loop below can
    // walk the cases in step and the ping's answer comes last.
    std::vector<std::string> arguments{"1500"};
    for (const auto& c : cases) arguments.push_back(c.request);
    arguments.push_back(ping);
    auto peer = start_peer("control", "req", endpoint, arguments);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto line = peer->read_line();
        ASSERT_TRUE(line);
        if (!c.answered_empty) {
            // The server does not see an oversized request, so there is nothing to answer and the
            // peer reports that no message came.
            EXPECT_EQ(*line, "none");
            continue;
        }
        const auto report = parse_report(*line);
        ASSERT_TRUE(report);
        EXPECT_EQ(report->parts, 1);
        EXPECT_EQ(report->hex, "");  // an empty message: no Response
        EXPECT_FALSE(report->response);
    }
    const auto answer = parse_report(peer->read_line().value_or(""));
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->response);
    EXPECT_LT(answer->milliseconds, 400);
    EXPECT_EQ(peer->wait(), 0);
    // Only the closing ping got through to the processor; each of the five bad requests was
    // stopped before it.
    EXPECT_EQ(processor->calls, 1);
    // Joined first, so that everything the loop logs is in the capture before it is searched.
    loop.join();
    const auto refusal =
        "Zmq server " + std::string(Bound_endpoint::any_port) + ": refused a request that is not one whole message.";
    EXPECT_TRUE(logged(capture, log::Severity::Warning, refusal));
}

TEST(ZmqServer, IdleBudgetRecreatesTheSocketAfterThatManyEmptyPolls) {
    struct {
        int budget;
        bool traffic;
        bool recreated;
    } cases[] = {
        {3, false, true},   // 3 polls of 20 ms without input
        {-1, false, false}, // never for lack of traffic
        {25, true, false},  // every message restores the budget of 500 ms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.budget);
        Counting_hook created;
        Collector<Control_message_safe> collector;
        const Bound_endpoint bound;
        auto server = std::make_shared<Receiving_server<Control_message_safe>>(
            socket_kind::pull, Bound_endpoint::any_port, collector.processor(), 20, c.budget, created.hook(),
            bound.hook());
        // The reconnect notice goes to stdout, so capturing has to start before the loop does.
        testing::internal::CaptureStdout();
        int cycles_before = 0;
        {
            Loop_thread loop(server);
            ASSERT_TRUE(eventually([&] { return created.count() >= 1; }));
            if (c.traffic) {
                Zmq_client<Control_message_safe, Control_transcoder> pusher(socket_kind::push, bound.wait(), 0,
                                                                            no_socket_hook(), no_socket_hook());
                ASSERT_TRUE(pusher.send(make_ping(0)));
                ASSERT_TRUE(eventually([&] { return collector.size() == 1; }));
                // Read only after the first message has arrived: the time the pusher needs to
                // connect counts as idle and could already have cost a reconnect.
                cycles_before = created.count();
                // 39 pauses of 20 ms make at least 780 ms of traffic, longer than the budget of 25
                // polls of 20 ms, or 500 ms. A budget that messages did not restore would run out
                // on the way and raise the count.
                for (int i = 1; i < 40; ++i) {
                    std::this_thread::sleep_for(20ms);
                    ASSERT_TRUE(pusher.send(make_ping(i)));
                }
                ASSERT_TRUE(eventually([&] { return collector.size() == 40; }));
            } else if (c.recreated) {
                cycles_before = 1;
                ASSERT_TRUE(eventually([&] { return created.count() > 1; }));
            } else {
                cycles_before = 1;
                // Watches for 500 ms, far longer than the 60 ms of empty polls after which the
                // first case reconnects.
                EXPECT_TRUE(nothing_within([&] { return created.count() > 1; }, 25 * 20ms));
            }
        }
        const auto output = testing::internal::GetCapturedStdout();
        if (c.traffic) {
            // The scope above has stopped and joined the loop, so the count is final.
            EXPECT_EQ(created.count(), cycles_before);  // none while messages came
        } else {
            EXPECT_EQ(output.find("Reconnecting zmq socket\n") != std::string::npos, c.recreated) << output;
            EXPECT_EQ(created.count() > 1, c.recreated);
        }
    }
}

// Another socket holds the port, so each cycle of the server creates a socket, fails to bind it
// and pauses before the next try.
TEST(ZmqServer, PortAlreadyBoundIsReportedAndRetriedSlowlyUntilStopped) {
    ::zmq::context_t context;
    ::zmq::socket_t holder(context, ::zmq::socket_type::rep);
    holder.set(::zmq::sockopt::linger, 0);
    holder.bind(Bound_endpoint::any_port);
    // Turns the wildcard address into the one with the real port, which the server is then told to
    // bind as well.
    const std::string endpoint = holder.get(::zmq::sockopt::last_endpoint);

    tavin::test::Log_capture capture;
    Counting_hook created;
    // A poll timeout of a second: the pause after a failure lasts that
    // long, and a stop that waited for it is told from one that cut it.
    auto server = std::make_shared<Control_server>(socket_kind::rep, endpoint, std::make_shared<Answering_processor>(),
                                                   1000, -1, created.hook(), no_socket_hook());
    testing::internal::CaptureStdout();
    const auto started = Clock::now();
    std::thread thread([&] { server->run(); });
    // A second created socket proves that the server tried again after the first failure.
    EXPECT_TRUE(eventually([&] { return created.count() >= 2; }));
    const auto stop_at = Clock::now();
    server->stop();
    thread.join();
    const auto stop_took = Clock::now() - stop_at;
    const auto output = testing::internal::GetCapturedStdout();

    // One cycle per poll timeout at most (and one that began as the stop
    // came).
    EXPECT_LE(created.count(), 2 + (stop_at - started) / 1000ms);
    // Half of the 1000 ms pause, so a stop that had to wait for a whole pause would show.
    EXPECT_LT(stop_took, 500ms);
    EXPECT_EQ(output, endpoint + "\n");  // once: rate-limited
    EXPECT_TRUE(logged(capture, log::Severity::Warning, "Exception: Address already in use"));
}

// A subscriber of a system without an event stream has nothing to open.
TEST(ZmqServer, EmptyEndpointOpensNothingAndWaitsForStop) {
    tavin::test::Log_capture capture;
    Counting_hook created;
    Collector<Control_message_safe> collector;
    auto server = std::make_shared<Receiving_server<Control_message_safe>>(
        socket_kind::sub, "", collector.processor(), 1000, -1, created.hook(), no_socket_hook());
    testing::internal::CaptureStdout();
    std::thread thread([&] { server->run(); });
    ASSERT_TRUE(eventually([&] { return server->is_running(); }));
    // The loop must stay alive while idle: returning early would fail this as surely as creating a
    // socket.
    EXPECT_TRUE(nothing_within([&] { return created.count() > 0 || !server->is_running(); }));
    const auto stop_at = Clock::now();
    server->stop();
    thread.join();
    EXPECT_LT(Clock::now() - stop_at, 500ms);  // half of the poll timeout a stop must not wait for
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(created.count(), 0);
    EXPECT_TRUE(capture.records().empty());
}

// A stop that comes before run() is remembered and used up by that run, while one that comes after
// a finished run must not affect the next.
TEST(ZmqServer, StopBeforeTheFirstRunIsHonouredAndAStoppedServerRunsAgain) {
    Counting_hook created;
    auto server = std::make_shared<Control_server>(socket_kind::rep, Bound_endpoint::any_port, std::make_shared<Answering_processor>(),
                                                   50, -1, created.hook(), no_socket_hook());
    server->stop();
    server->run();  // returns at once
    EXPECT_EQ(created.count(), 0);

    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        Loop_thread loop(server);
        // Waits for exactly one new socket per run: 1 on the first pass, 2 on the second. If the
        // late stop() of the first pass had lingered, the second run would end without a socket
        // and this would time out.
        ASSERT_TRUE(eventually([&] { return created.count() == run; }));
        EXPECT_TRUE(server->is_running());
        // Joined here and not by the destructor, so that is_running() can be checked after the
        // loop has ended; the destructor then finds nothing to join.
        loop.join();
        EXPECT_FALSE(server->is_running());
        server->stop();  // a late second stop must not keep the next run from looping
    }
}

// Takes the wrapper as a parameter because the same guarantee has to hold for both ways of making
// a server runnable.
template <typename Wrapper>
void destroy_runners_right_after_starting() {
    Counting_hook created;
    auto server = std::make_shared<Control_server>(socket_kind::rep, Bound_endpoint::any_port, std::make_shared<Answering_processor>(),
                                                   50, -1, created.hook(), no_socket_hook());
    auto runnable = std::make_shared<Wrapper>(server);
    bst::asio::Io_service_context pool(2);
    // The reset may land before, during or after the start of the loop, depending on scheduling;
    // thirty rounds give the different timings a chance to occur.
    for (int i = 0; i < 30; ++i) {
        auto runner = pool.make_runner(runnable, 1);
        const auto begin = Clock::now();
        // Destroying the runner has to stop the server and wait for it, since the server must no
        // longer be running right afterwards.
        runner.reset();
        EXPECT_LT(Clock::now() - begin, 1s);
        EXPECT_FALSE(server->is_running());
    }
    // None of those stops lingers: the server still runs for a new runner.
    const int before = created.count();
    auto runner = pool.make_runner(runnable, 1);
    EXPECT_TRUE(eventually([&] { return created.count() > before; }));
    runner.reset();
    EXPECT_FALSE(server->is_running());
}

TEST(ZmqServer, DestroyingARunnerRightAfterStartingItLeavesNoLoopBehind) {
    {
        SCOPED_TRACE("control-message wrapper");
        destroy_runners_right_after_starting<run::Runnable_wrapper_with_type<Control_server, run::Runnable::blocking>>();
    }
    {
        SCOPED_TRACE("data-stream wrapper");
        destroy_runners_right_after_starting<run::Blocking_runnable_wrapper<Control_server>>();
    }
}

} // namespace
} // namespace tavin::ext::zmq
