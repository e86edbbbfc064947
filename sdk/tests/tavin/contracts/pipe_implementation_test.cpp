/*
 * Exercises pipes that pass shared messages from a source to the receivers connected to it. The
 * receiving pipe calls connect on its source; a message sent there then reaches that pipe's own
 * receiver and, if the pipe forwards, the receivers behind it, all before send returns. A
 * historian pipe also records each message and replays the record to receivers that join later.
 * Tests of delivery order write to a log, while the concurrent ones count with atomics.
 */
#include "tavin/contracts/pipe_implementation.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/thread_waits.h"
#include "tavin/contracts/forward_historian_pipe_flow_model.h"

namespace {

using namespace tavin::contracts;

using Message = std::shared_ptr<const std::string>;
using Pipe = Pipe_implementation<Message>;

Message make(const char* text) { return std::make_shared<const std::string>(text); }

// Records everything, replays everything.
struct Recording_historian {
    // Nothing here locks, so the test with concurrent senders relies on the flow model to
    // serialise its calls.
    void add(const Message& message) { history.push_back(message); }
    std::vector<Message> get_history() const { return history; }
    std::vector<Message> history;
};

using Historian_model = Forward_historian_pipe_flow_model<Pipe, Recording_historian>;

// The functions from as() keep a pointer to this log, so it must exist for as long as messages can
// reach them. Nothing guards lines, so use it from one thread only.
struct Log {
    std::vector<std::string> lines;
    std::function<void(const Message&)> as(std::string who) {
        return [this, who](const Message& m) { lines.push_back(who + ":" + *m); };
    }
};

enum class Kind { in, out, forward, historian };

// Historian pipes work on the maker's own historian, not a copy, so the maker must outlive them,
// and historian pipes from one maker share one record.
struct Pipe_maker {
    Recording_historian historian;
    std::shared_ptr<Pipe> make(Kind kind, const char* name = "p") {
        switch (kind) {
        case Kind::in: return std::make_shared<Pipe>(name, in_direction);
        case Kind::out: return std::make_shared<Pipe>(name, out_direction);
        case Kind::forward: return std::make_shared<Pipe>(name, forward_direction);
        case Kind::historian: return std::make_shared<Pipe>(name, std::make_shared<Historian_model>(historian));
        }
        return nullptr;
    }
};

// A connection forms when the receiver can take messages in and the source can send them out: out
// from forward fails because out cannot receive, forward from in because in cannot send.
TEST(PipeImplementation, DirectionsDecideWhichConnectionsExist) {
    struct {
        Kind receiver;
        Kind source;
        bool connects;
    } cases[] = {
        {Kind::in, Kind::in, false},          {Kind::in, Kind::out, true},
        {Kind::in, Kind::forward, true},      {Kind::in, Kind::historian, true},
        {Kind::out, Kind::in, false},         {Kind::out, Kind::out, false},
        {Kind::out, Kind::forward, false},    {Kind::forward, Kind::in, false},
        {Kind::forward, Kind::out, true},     {Kind::forward, Kind::forward, true},
        {Kind::historian, Kind::in, false},   {Kind::historian, Kind::out, true},
        {Kind::historian, Kind::forward, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.receiver) << " from " << int(c.source));
        Pipe_maker maker;
        auto receiver = maker.make(c.receiver);
        auto source = maker.make(c.source);
        EXPECT_EQ(receiver->connect(*source, {}), c.connects);
        EXPECT_EQ(receiver->connection_count(), c.connects ? 1u : 0u);
    }
    Pipe_maker maker;
    // Forward is 6, which combines the bits of in (2) and out (4); a historian pipe reports the
    // same direction.
    EXPECT_EQ(maker.make(Kind::in)->direction(), 2);
    EXPECT_EQ(maker.make(Kind::out)->direction(), 4);
    EXPECT_EQ(maker.make(Kind::forward)->direction(), 6);
    EXPECT_EQ(maker.make(Kind::historian)->direction(), 6);
    // A direction outside these values gives a pipe whose flow model is null and which refuses to
    // connect.
    Pipe odd("odd", 3);
    EXPECT_EQ(odd.flow_model(), nullptr);
    EXPECT_FALSE(odd.connect(*maker.make(Kind::out), {}));
}

TEST(PipeImplementation, SendingWithoutReceiversDoesNothing) {
    for (Kind kind : {Kind::in, Kind::out, Kind::forward, Kind::historian}) {
        Pipe_maker maker;
        EXPECT_NO_THROW(maker.make(kind)->flow_model()->send(make("m")));
    }
}

// The missing receive function shows only on a direct forward, where the exception reaches the
// caller; a message sent through the connection vanishes without the sender noticing.
TEST(PipeImplementation, InWithoutReceiveFunctionLosesTheMessageAndThrowsOnDirectForward) {
    auto out = std::make_shared<Pipe>("p", out_direction);
    auto in = std::make_shared<Pipe>("p", in_direction);
    ASSERT_TRUE(in->connect(*out, {}));
    EXPECT_NO_THROW(out->flow_model()->send(make("lost")));
    EXPECT_THROW(in->flow_model()->forward(make("direct")), std::bad_function_call);
}

// The owner is the receiver installed with set_receiver. Its own send goes only downstream, in
// connection order: down, then listener. An upstream message reaches the owner first and then
// those two.
TEST(PipeImplementation, ForwardOwnerSendSkipsOwnerUpstreamReachesOwnerFirst) {
    Log log;
    auto upstream = std::make_shared<Pipe>("p", out_direction);
    auto forward = std::make_shared<Pipe>("p", forward_direction);
    auto downstream = std::make_shared<Pipe>("p", in_direction);
    ASSERT_TRUE(forward->connect(*upstream, {}));
    ASSERT_TRUE(downstream->connect(*forward, {}));
    // Connected before the owner's receiver: group order still puts the owner first.
    forward->flow_model()->connect_receiver(log.as("listener"));
    forward->flow_model()->set_receiver(log.as("owner"));
    downstream->flow_model()->set_receiver(log.as("down"));

    forward->flow_model()->send(make("own"));
    upstream->flow_model()->send(make("up"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"down:own", "listener:own", "owner:up", "down:up", "listener:up"}));
}

// Leaving the owner out must concern only the message it sends. If a send switched the owner's
// receiver off for a moment, upstream messages arriving then would be missed and up would end
// below 1000. Downstream sees both streams, 1000 + 1000.
TEST(PipeImplementation, OwnerStillGetsUpstreamMessagesWhileItSendsConcurrently) {
    auto upstream = std::make_shared<Pipe>("p", out_direction);
    auto forward = std::make_shared<Pipe>("p", forward_direction);
    ASSERT_TRUE(forward->connect(*upstream, {}));
    std::atomic<int> own{0}, up{0};
    forward->flow_model()->set_receiver([&](const Message& m) { (*m == "own" ? own : up)++; });
    std::atomic<int> downstream{0};
    forward->flow_model()->connect_receiver([&](const Message&) { downstream++; });
    const auto own_message = make("own");
    const auto up_message = make("up");
    std::thread sender([&] {
        for (int i = 0; i < 1000; ++i) forward->flow_model()->send(own_message);
    });
    for (int i = 0; i < 1000; ++i) upstream->flow_model()->send(up_message);
    sender.join();
    EXPECT_EQ(own.load(), 0);
    EXPECT_EQ(up.load(), 1000);
    EXPECT_EQ(downstream.load(), 2000);
}

// Replacement must be a single step for the sender: a gap between old and new receiver would lose
// messages, an overlap would count one twice, and either moves the sum from 2000. One receiver is
// installed before connecting so that no early message finds none.
TEST(PipeImplementation, ReceiverMayBeReplacedWhileMessagesArrive) {
    auto out = std::make_shared<Pipe>("p", out_direction);
    auto in = std::make_shared<Pipe>("p", in_direction);
    std::atomic<int> first{0}, second{0};
    in->flow_model()->set_receiver([&](const Message&) { ++first; });
    ASSERT_TRUE(in->connect(*out, {}));
    std::thread sender([&] {
        for (int i = 0; i < 2000; ++i) out->flow_model()->send(make("m"));
    });
    for (int i = 0; i < 200; ++i)
        in->flow_model()->set_receiver([&, i](const Message&) { ++(i % 2 ? first : second); });
    sender.join();
    EXPECT_EQ(first + second, 2000);
}

// Each branch is finished before the next starts: first passes the message to leaf before second
// gets it. Delivery by level would log first, second, leaf.
TEST(PipeImplementation, ChainsDeliverDepthFirst) {
    Log log;
    auto source = std::make_shared<Pipe>("p", out_direction);
    auto first = std::make_shared<Pipe>("p", forward_direction);
    auto second = std::make_shared<Pipe>("p", forward_direction);
    auto leaf = std::make_shared<Pipe>("p", in_direction);
    ASSERT_TRUE(first->connect(*source, {}));
    ASSERT_TRUE(second->connect(*source, {}));
    ASSERT_TRUE(leaf->connect(*first, {}));
    first->flow_model()->set_receiver(log.as("first"));
    second->flow_model()->set_receiver(log.as("second"));
    leaf->flow_model()->set_receiver(log.as("leaf"));
    source->flow_model()->send(make("m"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"first:m", "leaf:m", "second:m"}));
}

// Exceptions are contained per receiver, so the two failing ones neither block the one after them
// nor reach the sender.
TEST(PipeImplementation, ThrowingReceiverDoesNotStopTheOthers) {
    Log log;
    auto forward = std::make_shared<Pipe>("p", forward_direction);
    auto upstream = std::make_shared<Pipe>("p", out_direction);
    ASSERT_TRUE(forward->connect(*upstream, {}));
    forward->flow_model()->set_receiver([](const Message&) { throw std::runtime_error("owner fails"); });
    forward->flow_model()->connect_receiver([](const Message&) { throw std::logic_error("listener fails"); });
    forward->flow_model()->connect_receiver(log.as("after"));
    EXPECT_NO_THROW(upstream->flow_model()->send(make("m")));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"after:m"}));
}

// Nothing has been sent when the receivers are set, so even the historian pipe has nothing to
// replay and the log holds live delivery only.
TEST(PipeImplementation, SecondSetReceiverReplacesTheFirst) {
    for (Kind kind : {Kind::in, Kind::forward, Kind::historian}) {
        Pipe_maker maker;
        Log log;
        auto upstream = maker.make(Kind::out);
        auto pipe = maker.make(kind);
        ASSERT_TRUE(pipe->connect(*upstream, {}));
        EXPECT_TRUE(pipe->flow_model()->set_receiver(log.as("first")));
        EXPECT_TRUE(pipe->flow_model()->set_receiver(log.as("second")));
        upstream->flow_model()->send(make("m"));
        EXPECT_EQ(log.lines, (std::vector<std::string>{"second:m"}));
    }
    Pipe out("p", out_direction);
    EXPECT_FALSE(out.flow_model()->set_receiver([](const Message&) {}));
}

// Connections are not merged: two from the same source give two deliveries. Disconnecting c and x
// drops the connection named b and c whole, since one matching name is enough and unknown names
// are ignored, which leaves one delivery per send.
TEST(PipeImplementation, ConnectingTwiceDeliversTwiceAndDisconnectRemovesByName) {
    Log log;
    auto source = std::make_shared<Pipe>("p", out_direction);
    auto other = std::make_shared<Pipe>("p", out_direction);
    auto in = std::make_shared<Pipe>("p", in_direction);
    in->flow_model()->set_receiver(log.as("in"));
    ASSERT_TRUE(in->connect(*source, {"a"}));
    ASSERT_TRUE(in->connect(*source, {"b", "c"}));
    ASSERT_TRUE(in->connect(*other, {}));
    source->flow_model()->send(make("m"));
    EXPECT_EQ(log.lines.size(), 2u);

    EXPECT_EQ(in->disconnect({"c", "x"}), 1u);
    EXPECT_EQ(in->disconnect({"x"}), 0u);
    log.lines.clear();
    source->flow_model()->send(make("m"));
    EXPECT_EQ(log.lines.size(), 1u);

    // An empty list means all, so the connection named a and the unnamed one both go.
    EXPECT_EQ(in->disconnect({}), 2u);
    EXPECT_EQ(in->connection_count(), 0u);
    log.lines.clear();
    source->flow_model()->send(make("m"));
    other->flow_model()->send(make("m"));
    EXPECT_TRUE(log.lines.empty());
}

// The source does not keep the receiving pipe alive: once the block ends, a send finds no receiver
// and calls stays at 1.
TEST(PipeImplementation, DestroyedReceivingPipeEndsItsConnection) {
    auto source = std::make_shared<Pipe>("p", out_direction);
    int calls = 0;
    {
        auto in = std::make_shared<Pipe>("p", in_direction);
        in->flow_model()->set_receiver([&calls](const Message&) { ++calls; });
        ASSERT_TRUE(in->connect(*source, {}));
        source->flow_model()->send(make("m"));
    }
    EXPECT_NO_THROW(source->flow_model()->send(make("m")));
    EXPECT_EQ(calls, 1);
}

// Messages are recorded even with no receiver connected, so each newcomer first gets 1 and 2, and
// the owner's replay includes 2, sent from its own pipe. Live sends then follow the forward rule:
// 3 skips the owner, 4 reaches it first.
TEST(ForwardHistorianPipeFlowModel, ReplaysHistoryBeforeConnectingAndRecordsEveryMessage) {
    Pipe_maker maker;
    Log log;
    auto upstream = maker.make(Kind::out);
    auto pipe = maker.make(Kind::historian);
    ASSERT_TRUE(pipe->connect(*upstream, {}));
    upstream->flow_model()->send(make("1"));
    pipe->flow_model()->send(make("2"));

    pipe->flow_model()->set_receiver(log.as("owner"));
    pipe->flow_model()->connect_receiver(log.as("late"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"owner:1", "owner:2", "late:1", "late:2"}));

    log.lines.clear();
    pipe->flow_model()->send(make("3"));
    upstream->flow_model()->send(make("4"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"late:3", "owner:4", "late:4"}));
    EXPECT_EQ(maker.historian.history.size(), 4u);
}

// The replay runs inside connect_receiver, so what the receiver throws reaches the caller, unlike
// in a live send. It throws on message 1 and is not connected, so message 2 leaves calls at 1.
TEST(ForwardHistorianPipeFlowModel, ThrowingReplayLeavesTheReceiverUnconnected) {
    Pipe_maker maker;
    auto pipe = maker.make(Kind::historian);
    pipe->flow_model()->send(make("1"));
    int calls = 0;
    EXPECT_THROW(pipe->flow_model()->connect_receiver([&calls](const Message&) {
        ++calls;
        throw std::runtime_error("refuses");
    }),
                 std::runtime_error);
    pipe->flow_model()->send(make("2"));
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(pipe->flow_model()->connect_receiver(Pipe::Flow_model::Slot()), std::bad_function_call);
}

TEST(ForwardHistorianPipeFlowModelDeathTest, ReceiverSendingOnItsOwnHistorianPipeIsCaught) {
    Pipe_maker maker;
    auto pipe = maker.make(Kind::historian);
    std::atomic<int> refused{0};
    pipe->flow_model()->connect_receiver([&](const Message& m) {
        if (*m != "first") return;
        try {
            pipe->flow_model()->send(make("again"));
        } catch (const Reentrant_historian_call&) {
            ++refused;
        }
    });
    // Debug builds stop at the assertion; release builds report the misuse
    // to the receiver instead of deadlocking.
    EXPECT_DEBUG_DEATH(pipe->flow_model()->send(make("first")), "historian pipe");
#ifdef NDEBUG
    // With assertions on, the statement runs in a child process and this counter would still be 0
    // here, so it is checked only in builds with NDEBUG.
    EXPECT_EQ(refused.load(), 1);
#endif
}

// Receivers join while both threads send, so they can get some messages by replay and the rest
// live. Replay and connection must be one step: a message falling between them would be missed,
// one in both counted twice, and the count would not be 300 + 300 = 600.
TEST(ForwardHistorianPipeFlowModel, ConcurrentSendersAndLateReceiversSeeEveryMessageOnce) {
    Pipe_maker maker;
    auto upstream = maker.make(Kind::out);
    auto pipe = maker.make(Kind::historian);
    ASSERT_TRUE(pipe->connect(*upstream, {}));
    constexpr int per_thread = 300;
    std::thread a([&] {
        for (int i = 0; i < per_thread; ++i) upstream->flow_model()->send(make("a"));
    });
    std::thread b([&] {
        for (int i = 0; i < per_thread; ++i) pipe->flow_model()->send(make("b"));
    });
    std::vector<std::shared_ptr<std::atomic<int>>> counts;
    std::vector<tavin::Connection> connections;
    for (int r = 0; r < 5; ++r) {
        auto count = std::make_shared<std::atomic<int>>(0);
        counts.push_back(count);
        connections.push_back(pipe->flow_model()->connect_receiver([count](const Message&) { ++*count; }));
    }
    a.join();
    b.join();
    for (const auto& count : counts) EXPECT_EQ(count->load(), 2 * per_thread);
}

// The owner's receiver is set while the downstream history is empty, so owner:old can only come
// from connecting: the upstream replay enters the downstream pipe, which records and delivers it
// like a live message.
TEST(ForwardHistorianPipeFlowModel, HistorianPipeConnectingFromAHistorianPipeGetsItsHistory) {
    Pipe_maker upstream_maker;
    Pipe_maker downstream_maker;
    auto upstream = upstream_maker.make(Kind::historian, "up");
    auto downstream = downstream_maker.make(Kind::historian, "down");
    upstream->flow_model()->send(make("old"));
    Log log;
    downstream->flow_model()->set_receiver(log.as("owner"));
    ASSERT_TRUE(downstream->connect(*upstream, {}));
    upstream->flow_model()->send(make("new"));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"owner:old", "owner:new"}));
    EXPECT_EQ(downstream_maker.historian.history.size(), 2u);
}

// The sender holds the upstream lock and still has to enter the downstream pipe, while the
// connector works on the downstream pipe and needs the upstream lock. If connect held a downstream
// lock while waiting, each would wait for the other.
TEST(ForwardHistorianPipeFlowModel, ConnectingFromAHistorianPipeWhileItForwardsDoesNotDeadlock) {
    // Separate historians: the two pipes record under different locks.
    auto makers = std::make_shared<std::pair<Pipe_maker, Pipe_maker>>();
    auto upstream = makers->first.make(Kind::historian, "up");
    auto downstream = makers->second.make(Kind::historian, "down");
    auto sending = std::make_shared<std::promise<void>>();
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    // Runs before the downstream pipe's slot, with the upstream lock held.
    auto blocker = upstream->flow_model()->connect_receiver([sending, released](const Message&) {
        // A promise can be set only once, so a single message is sent upstream. The history is
        // still empty when this receiver connects, so no replay calls it early.
        sending->set_value();
        released.wait();
    });
    ASSERT_TRUE(downstream->connect(*upstream, {"first"}));

    auto finished = std::make_shared<std::atomic<int>>(0);
    std::thread sender([=] {
        upstream->flow_model()->send(make("m"));
        ++*finished;
    });
    sending->get_future().wait();
    auto connecting = std::make_shared<std::promise<pid_t>>();
    auto connected = std::make_shared<std::atomic<bool>>(false);
    std::thread connector([=] {
        connecting->set_value(tavin::test::this_thread_id());
        downstream->connect(*upstream, {"second"});
        *connected = true;
        ++*finished;
    });
    // Lets the connector reach the upstream lock (or get through), then
    // lets the sender go on into the downstream pipe.
    const pid_t connector_id = connecting->get_future().get();
    // Without this wait the sender could finish before the connector reached the lock, and the
    // test would pass without creating the conflict.
    EXPECT_TRUE(tavin::test::eventually(
        [&] { return *connected || tavin::test::waits_on_futex(connector_id, std::chrono::milliseconds(0)); }));
    release->set_value();

    // Polls up to a deadline, since join would hang on a deadlock. On failure the threads are
    // detached, because destroying a joinable one terminates the program.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (finished->load() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (finished->load() < 2) {
        sender.detach();
        connector.detach();
        FAIL() << "sending and connecting deadlocked";
    }
    sender.join();
    connector.join();
    EXPECT_EQ(downstream->connection_count(), 2u);
}

} // namespace
