/*
 * Runs an Extension_provider_node on a real System_bus and checks when it starts and stops its
 * runnables and how it answers remote procedure calls. The Fixture gives the node a callback that
 * hands out those fakes which the node's predicate accepts, and the tests read run and call counts
 * back from the fakes. Pipeline states reach the node either through Events_service, without any
 * order, or straight through receive(), which has done its work when it returns. A start happens
 * away from the test thread, so tests wait for it with eventually().
 */
#include "tavin/lyr/msg/system_v2/extension_provider_node.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bus_client_fixture.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/pool_keeper.h"
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"
#include "tavin/xtn/extension_runnable.h"
#include "tavin/xtn/extension_runnable_with_rpc.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;
using State = pbc::events::NewPipelineStateEventMessage;
using tavin::test::Bus_client;
using tavin::test::eventually;

// An extension runnable that blocks until stopped and counts its runs; as
// RPC kind it answers a call with one error naming itself, or throws.
class Fake_runnable : public xtn::Extension_runnable, public xtn::Extension_runnable_with_rpc {
public:
    // The name doubles as the RPC name, so it is the recipient a call must carry to reach this
    // fake.
    Fake_runnable(std::string name, xtn::Capability_names services, bool throws = false)
        : Extension_runnable(std::move(services)), name_(std::move(name)), throws_(throws) {}

    int type() const override { return blocking; }
    void run() override {
        // A new run clears the stops of the last one (its runner repeats them).
        std::unique_lock lock(mutex_);
        // The reset happens under the mutex, so a stop() that came before this run took the lock
        // is lost. Only a stop() after it ends the wait.
        stop_ = false;
        ++runs;
        // Set while the mutex is still held: a test that sees true and then causes a stop() has
        // that stop() wait for the mutex until stopped_.wait() releases it, so the stop cannot
        // fall into a gap.
        running = true;
        // The predicate keeps a spurious wake-up from ending the run.
        stopped_.wait(lock, [this] { return stop_; });
        running = false;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        stop_ = true;
        stopped_.notify_all();
    }
    std::string get_rpc_name() override { return name_; }
    void process_rpc(sys::Message& message) override {
        // Counted before the throw, so refused calls are in the number too.
        ++calls;
        if (throws_) throw std::runtime_error("The fake extension refuses the call.");
        auto writer = message.message->write();
        // The response goes into the same message that holds the request. The name in the error
        // text lets a test tell which fake answered.
        cm::add_response_error(cm::mutable_response_for_request(*writer), "answered by " + name_);
    }

    // Atomic because the tests read these from their own thread without taking the mutex.
    std::atomic<int> runs{0};
    std::atomic<bool> running{false};
    std::atomic<int> calls{0};

private:
    const std::string name_;
    const bool throws_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stop_ = false;
};

// The service names decide how the node treats a fake: the first kind runs from the start, the
// second only while the pipeline runs, and "rpc" comes on top of either to make it callable.
const std::string system_service(xtn::system_v2_service_name);
const std::string pipeline_service(xtn::pipeline_service_name);
const std::string rpc(xtn::rpc_service_name);

struct Fixture {
    explicit Fixture(std::vector<std::shared_ptr<Fake_runnable>> all) : runnables(std::move(all)) {
        node = std::make_unique<Extension_provider_node>([this](const Extension_provider_node::Predicate& accept) {
            // Counts the node's searches, so that a test can show that a repeated state causes no
            // new one.
            ++asked;
            Extension_provider_node::Runnables accepted;
            for (const auto& runnable : runnables)
                if (accept(*runnable)) accepted.push_back(runnable);
            return accepted;
        });
        node->register_on(bus);
        events.register_on(bus);
        // Makes the node a receiver of published events; publish_state() depends on it, while
        // deliver_state() does not.
        events.add_event_receiver(node->node_id());
    }

    static Control_message_safe state_event(State::PipelineState state) {
        auto message = std::make_shared<pbc::MessageBase>();
        auto* event = message->add_events();
        event->set_type(pbc::events::NEW_PIPELINE_STATE);
        event->mutable_newpipelinestateevent()->set_state(state);
        return std::make_shared<Control_message_holder>(std::move(message));
    }
    // Through the event service, as the server delivers it: on a pool
    // thread, in no order with the next.
    void publish_state(State::PipelineState state) { events.publish(state_event(state)); }
    // Handled before the call returns.
    void deliver_state(State::PipelineState state) {
        // The message does not pass through the bus here, so its type is extracted by hand before
        // the node receives it.
        auto message = std::make_shared<sys::Message>(state_event(state));
        sys::Message_type_extractor::extract(*message);
        node->receive(message);
    }

    Control_message_safe call(const std::optional<std::string>& recipient) {
        auto request = Bus_client::make_request(pbc::REMOTE_PROCEDURE_CALL, 9);
        auto* payload = request->write()->mutable_request()->MutableExtension(pbc::RPCRequestMessage::RPCRequest);
        // Without a value the field stays unset, which is a different request from one with an
        // unknown name: the node then lists its RPC clients.
        if (recipient) payload->set_recipient(*recipient);
        // The result can be null, so callers assert it before they read it.
        return client.ask(node->node_id(), request);
    }

    // Before all that may hold the pool, so it goes after them.
    const test::Pool_keeper pool_keeper;
    std::vector<std::shared_ptr<Fake_runnable>> runnables;
    std::atomic<int> asked{0};
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Bus_client client{bus};
    pimpl::Events_service events;
    // Declared last and so destroyed first, while the runnables, the counter and the bus that its
    // callback and registration use still exist.
    std::unique_ptr<Extension_provider_node> node;
};

std::vector<std::string> errors_of(const Control_message_safe& answer) {
    std::vector<std::string> errors;
    for (const auto& error : answer->read()->response().errors()) errors.push_back(error.description());
    return errors;
}

TEST(ExtensionProviderNode, RunsSystemRunnablesForItsLifeAndPipelineRunnablesWhileThePipelineRuns) {
    // Both fakes live outside the fixture's scope, so their state can still be read after the node
    // is gone.
    auto system = std::make_shared<Fake_runnable>("s", xtn::Capability_names{system_service});
    auto pipeline = std::make_shared<Fake_runnable>("p", xtn::Capability_names{pipeline_service});
    {
        Fixture fixture({system, pipeline});
        ASSERT_TRUE(eventually([&] { return system->running.load(); }));
        // The pipeline fake was on offer as well; it has not run because no RUNNING state has come
        // yet.
        EXPECT_EQ(pipeline->runs, 0);

        // A stop with nothing running changes nothing.
        fixture.deliver_state(State::RUNNINGSTATE_STOPPED);
        fixture.publish_state(State::RUNNINGSTATE_RUNNING);
        // This wait also makes sure that the published RUNNING has been handled before the direct
        // deliveries below, which it could otherwise mix with.
        ASSERT_TRUE(eventually([&] { return pipeline->running.load(); }));
        // A second RUNNING while they run starts nothing more.
        fixture.deliver_state(State::RUNNINGSTATE_RUNNING);
        fixture.deliver_state(State::RUNNINGSTATE_INITIALIZED);
        // One search for the system runnables and one for the first RUNNING make 2. The early
        // STOPPED, the second RUNNING and INITIALIZED add none.
        EXPECT_EQ(fixture.asked, 2);
        EXPECT_EQ(fixture.node->pipeline_runnable_count(), 1u);

        fixture.deliver_state(State::RUNNINGSTATE_STOPPED);
        EXPECT_EQ(fixture.node->pipeline_runnable_count(), 0u);
        // Checked without eventually(): the delivery of STOPPED returns only when the pipeline
        // runnables have ended.
        EXPECT_FALSE(pipeline->running);
        EXPECT_TRUE(system->running);
        EXPECT_EQ(pipeline->runs, 1);

        // The next run starts them again.
        fixture.deliver_state(State::RUNNINGSTATE_RUNNING);
        // The fake counts a run just before it marks itself running, so runs == 2 alone could hold
        // a moment too early.
        ASSERT_TRUE(eventually([&] { return pipeline->runs == 2 && pipeline->running.load(); }));
    }
    // The node's end stops both.
    EXPECT_TRUE(eventually([&] { return !system->running.load() && !pipeline->running.load(); }));
}

TEST(ExtensionProviderNode, AnswersCallsByRecipient) {
    auto first = std::make_shared<Fake_runnable>("tavin::xtn::a::A", xtn::Capability_names{system_service, rpc});
    auto throwing =
        std::make_shared<Fake_runnable>("tavin::xtn::a::T", xtn::Capability_names{system_service, rpc}, true);
    // Of the RPC kind, but without the "rpc" service: not callable.
    auto silent = std::make_shared<Fake_runnable>("tavin::xtn::a::S", xtn::Capability_names{system_service});
    // Made before the fixture, so it outlives the node and what the node logs at its end.
    test::Log_capture capture;
    Fixture fixture({first, throwing, silent});

    const auto answered = fixture.call("tavin::xtn::a::A");
    ASSERT_TRUE(answered);
    EXPECT_EQ(errors_of(answered), std::vector<std::string>{"answered by tavin::xtn::a::A"});
    // The id that call() put into the request, so the answer can be matched to it.
    EXPECT_EQ(answered->read()->response().responseto(), 9);

    // A runnable that is not callable and a name that nobody has look the same to the caller: a
    // response without errors, not silence.
    for (const char* name : {"tavin::xtn::a::S", "tavin::xtn::nobody"}) {
        SCOPED_TRACE(name);
        const auto empty = fixture.call(name);
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->read()->has_response());
        EXPECT_TRUE(errors_of(empty).empty());
    }
    EXPECT_EQ(silent->calls, 0);

    const auto failed = fixture.call("tavin::xtn::a::T");
    ASSERT_TRUE(failed);
    // The text of the exception becomes the error of the answer, and the log line below repeats
    // it.
    EXPECT_EQ(errors_of(failed), std::vector<std::string>{"The fake extension refuses the call."});
    EXPECT_TRUE(test::logged(capture, log::Severity::Error,
                             "Extension_provider_node: remote procedure call failed: The fake extension refuses the call."));
    // Still serving.
    EXPECT_TRUE(fixture.call("tavin::xtn::a::A"));
    // The first call and the one after the failure make 2; the calls to other names did not reach
    // this fake.
    EXPECT_EQ(first->calls, 2);
}

const pbc::RPCResponseMessage& rpc_of(const pbc::MessageBase& message) {
    // The reference points into the message, so a reader must stay alive while it is used. For an
    // absent extension protobuf gives the default instance, whose response_size() is 0.
    return message.response().GetExtension(pbc::RPCResponseMessage::RPCResponse);
}

TEST(ExtensionProviderNode, CallWithoutRecipientListsTheRpcClientsAndOnlyTheLastHandlerReplies) {
    auto one = std::make_shared<Fake_runnable>("one", xtn::Capability_names{system_service, rpc});
    auto two = std::make_shared<Fake_runnable>("two", xtn::Capability_names{pipeline_service, rpc});
    Fixture fixture({one, two});
    // The second fake serves the pipeline, so the node holds it only from here on; without this
    // state the list below would lack "two".
    fixture.deliver_state(State::RUNNINGSTATE_RUNNING);

    auto request = Bus_client::make_request(pbc::REMOTE_PROCEDURE_CALL, 4);
    request->write()->mutable_request()->MutableExtension(pbc::RPCRequestMessage::RPCRequest)->add_requests()->set_method(
        "get_capabilities");
    // Built by hand instead of sent with ask(), because the test has to set pending_handlers
    // itself. The client's node id is filled in so that a reply, if one were sent, would show up
    // in its answers.
    auto message = std::make_shared<sys::Message>(request);
    message->broadcast = false;
    message->node_id = fixture.client.node_id();
    sys::Message_type_extractor::extract(*message);
    // As if one more node had to handle the same message.
    message->pending_handlers = 2;
    fixture.node->receive(message);
    // The node takes itself off the count, 2 - 1 = 1. One handler is still to come, so the
    // response is left in the message and not sent.
    EXPECT_EQ(message->pending_handlers.load(), 1);
    {
        const auto reader = request->read();
        ASSERT_EQ(rpc_of(*reader).response_size(), 1);
        const auto& response = rpc_of(*reader).response(0);
        ASSERT_EQ(response.properties_size(), 1);
        const auto& property = response.properties(0);
        EXPECT_EQ(property.id(), "rpc-clients");
        // The property offers every callable name as a valid value and the first of them as the
        // default.
        EXPECT_EQ(property.defaultvalue(), "one");
        const std::vector<std::string> allowed(property.validvalues().begin(), property.validvalues().end());
        EXPECT_EQ(allowed, (std::vector<std::string>{"one", "two"}));
    }
    EXPECT_TRUE(fixture.client.answers.items().empty());

    // Alone (or last), it replies.
    const auto alone = fixture.call(std::nullopt);
    ASSERT_TRUE(alone);
    EXPECT_TRUE(alone->read()->has_response());
}

TEST(ExtensionProviderNode, WithoutRpcRunnablesACallIsStillAnsweredEmpty) {
    // Nothing is on offer, so the list has no entry, yet the response itself must exist or the
    // caller would wait in vain.
    Fixture fixture({});
    const auto answer = fixture.call(std::nullopt);
    ASSERT_TRUE(answer);
    const auto reader = answer->read();
    EXPECT_TRUE(reader->has_response());
    EXPECT_EQ(rpc_of(*reader).response_size(), 0);
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
