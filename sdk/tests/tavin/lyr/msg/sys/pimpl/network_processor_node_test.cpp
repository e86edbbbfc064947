/*
 * Checks a blocking request call laid over asynchronous buses. A test hands a message holder to
 * the processor, which passes it over the router bus and the bridge to the nodes on the system
 * bus, then waits. An answering node writes its response into that same holder, so the tests
 * compare pointers as well as contents: the caller gets its own holder back whether or not an
 * answer came. Timeouts are shortened where an answer is missing or late, and the captured log
 * shows what became of surplus answers.
 */
#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/log_capture.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/pimpl/bus_bridge.h"
#include "tavin/lyr/msg/sys/pimpl/ping_service_node.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::sys::pimpl {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

Control_message_safe make_message() {
    return std::make_shared<Control_message_holder>(std::make_shared<pb::MessageBase>());
}

Control_message_safe make_request(pb::MessageType type, int id) {
    auto message = make_message();
    auto writer = message->write();
    writer->mutable_request()->set_id(id);
    writer->mutable_request()->set_type(type);
    return message;
}

// A service that answers its type after a delay (on its own thread, so the
// bus thread is not held), the way a slow node does.
class Slow_service : public Node<Slow_service, System_bus> {
public:
    Slow_service(std::shared_ptr<System_bus> bus, pb::MessageType type, std::chrono::milliseconds delay)
        : delay_(delay) {
        attach("SLOW", std::move(bus), {type});
    }
    // The tasks use this node for delay_ and reply(), so it waits for them before it goes. The
    // loop reads answers_ without the mutex and so counts on detach() coming first, after which
    // receive() must add nothing more.
    ~Slow_service() {
        detach();
        for (auto& answer : answers_) answer.wait();
    }
    void receive(const Message_ptr& message) {
        // Responses carry the same type as their requests; without this check the node would
        // answer answers too.
        if (message->is_response) return;
        std::lock_guard lock(mutex_);
        // The future has to be kept: a discarded one from std::async blocks in its destructor,
        // which would hold the bus thread for the whole delay.
        answers_.push_back(std::async(std::launch::async, [this, message] {
            std::this_thread::sleep_for(delay_);
            {
                // The block ends the writer's life before reply(), so the holder is no longer open
                // for writing when the message goes out.
                auto writer = message->message->write();
                auto* response = writer->mutable_response();
                response->set_responseto(writer->request().id());
                response->set_type(writer->request().type());
            }
            reply(message);
        }));
    }

private:
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::vector<std::future<void>> answers_;
};

// The processor bridged onto a system bus with a ping service, as the
// server node set joins them.
struct Road {
    explicit Road(Request_timeouts timeouts = Request_timeouts::defaults())
        : processor(std::make_shared<Network_processor_node>(std::move(timeouts))) {
        ping.register_on(bus);
        // The order is forced: attach() yields the receiver that the bridge needs, and only the
        // finished bridge has the router node whose id becomes the processor's target.
        const auto receiver = processor->attach(router_bus);
        bridge = bridge_buses("road-", receiver, router_bus, bus);
        processor->set_target(bridge.router_node->node_id());
    }
    std::shared_ptr<System_bus> bus = std::make_shared<System_bus>();
    std::shared_ptr<Router_bus> router_bus = std::make_shared<Router_bus>();
    Ping_service_node ping;
    std::shared_ptr<Network_processor_node> processor;
    Bus_bridge bridge;
};

Request_timeouts short_timeouts(double seconds) {
    Request_timeouts timeouts;
    timeouts.other_seconds = seconds;
    return timeouts;
}

// The last two rows fix the fallback: a message without a request and a null holder both get the 5
// s of an ordinary request instead of failing.
TEST(RequestTimeouts, DefaultTableByRequestType) {
    const auto timeouts = Request_timeouts::defaults();
    const struct {
        Control_message_safe message;
        double seconds;
    } cases[] = {
        {make_request(pb::LIST_PIPELINE_COMPONENTS, 1), 10.0},
        {make_request(pb::GET_SYSTEM_CATALOG, 1), 10.0},
        {make_request(pb::LOAD_COMPONENTS, 1), 200.0},
        {make_request(pb::PING, 1), 5.0},
        {make_request(pb::LIST_GRABBER_PLUGINS, 1), 5.0},
        {make_message(), 5.0},
        {nullptr, 5.0},
    };
    for (const auto& c : cases) EXPECT_EQ(timeouts.seconds_for(c.message), c.seconds);
}

TEST(NetworkProcessorNode, PingComesBackInItsOwnHolderWithAnEmptyResponse) {
    Road road;
    const auto request = make_request(pb::PING, 7);
    const auto answer = road.processor->process(request);
    ASSERT_EQ(answer, request);
    const auto reader = answer->read();
    ASSERT_TRUE(reader->has_response());
    EXPECT_EQ(reader->response().responseto(), 7);
    EXPECT_EQ(reader->response().type(), pb::PING);
    EXPECT_EQ(reader->response().errors_size(), 0);
    EXPECT_EQ(reader->events_size(), 0);
}

// With 0.2 s set, each wait must last at least 190 ms, which leaves a little room for timer
// tolerance, and less than 2 s, which rules out the default of 5 s. Comparing the serialized bytes
// shows that a timeout adds no response or error to the message.
TEST(NetworkProcessorNode, UnansweredMessagesComeBackUnchangedAfterTheTimeout) {
    Road road(short_timeouts(0.2));
    auto events_only = make_message();
    events_only->write()->add_events()->set_type(pb::events::LOG_MESSAGE);
    for (const auto& request : {make_request(pb::LIST_GRABBER_PLUGINS, 1), make_request(pb::CREATE_DIRECTORY, 2),
                                events_only}) {
        const std::string before = request->read()->SerializeAsString();
        const auto start = Clock::now();
        const auto answer = road.processor->process(request);
        const auto waited = Clock::now() - start;
        EXPECT_EQ(answer, request);
        EXPECT_EQ(answer->read()->SerializeAsString(), before);
        EXPECT_GE(waited, 190ms);
        EXPECT_LT(waited, 2s);
    }
}

TEST(NetworkProcessorNode, ReturnsAtOnceWhileNotBridged) {
    Network_processor_node processor;
    const auto request = make_request(pb::PING, 1);
    const auto start = Clock::now();
    EXPECT_EQ(processor.process(request), request);
    EXPECT_LT(Clock::now() - start, 1s);  // waiting for an answer would take the 5 s request timeout
    EXPECT_FALSE(request->read()->has_response());
}

// The first call gives up after 0.1 s, while its answer is due at about 0.3 s. The second request
// goes out at about 0.1 s and is answered at about 0.4 s, so the late answer arrives in the middle
// of its wait and has to be told apart by more than the type, which is the same.
TEST(NetworkProcessorNode, LateAnswerNeverCompletesTheNextRequest) {
    Road road(short_timeouts(0.1));
    Slow_service slow(road.bus, pb::GET_RUNNING_STATE, 300ms);
    test::Log_capture capture;
    const auto first = make_request(pb::GET_RUNNING_STATE, 1);
    EXPECT_EQ(road.processor->process(first), first);

    // The next request is still pending when the late answer arrives.
    const auto second = make_request(pb::GET_RUNNING_STATE, 2);
    // An explicit wait of 1 s is needed here, as the 0.1 s of this setup would end before the 300
    // ms delay.
    const auto answer = road.processor->request_and_wait(second, 1.0);
    ASSERT_EQ(answer, second);
    const auto reader = answer->read();
    ASSERT_TRUE(reader->has_response());
    EXPECT_EQ(reader->response().responseto(), 2);
    EXPECT_TRUE(test::logged(capture, log::Severity::Warning,
                             "tavin::util::bus::Synchronous_to_asynchronous_node::receive: return message dropped."));
}

// Two nodes answer the same PING, and either may be first. The slow service is declared last, so
// it is destroyed first and its task ends while the capture and the buses still exist.
TEST(NetworkProcessorNode, SecondAnswerToOneRequestIsDropped) {
    Road road;
    test::Log_capture capture;
    Slow_service second_ping(road.bus, pb::PING, 0ms);
    const auto request = make_request(pb::PING, 3);
    EXPECT_EQ(road.processor->process(request), request);
    // process() returns on the first answer, so the second one may be logged only afterwards.
    EXPECT_TRUE(test::eventually([&] {
        return !capture.records().empty();
    }));
    const auto records = capture.records();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front().severity, log::Severity::Warning);
    EXPECT_EQ(records.front().text,
              "tavin::util::bus::Synchronous_to_asynchronous_node::receive: multiple return messages.");
}

// Calls receive() directly, so the unchanged bytes depend on the service's own checks and not on
// routing. One message already has a response, the other has no request.
TEST(PingServiceNode, AnswersOnlyAPlainRequest) {
    auto bus = std::make_shared<System_bus>();
    Ping_service_node ping;
    ping.register_on(bus);
    auto answered = make_request(pb::PING, 1);
    answered->write()->mutable_response()->set_responseto(1);
    answered->write()->mutable_response()->set_type(pb::PING);
    auto no_request = make_message();
    for (const auto& control : {answered, no_request}) {
        auto message = std::make_shared<Message>(control);
        Message_type_extractor::extract(*message);
        const std::string before = control->read()->SerializeAsString();
        ping.receive(message);
        EXPECT_EQ(control->read()->SerializeAsString(), before);
    }
}

} // namespace
} // namespace tavin::lyr::msg::sys::pimpl
