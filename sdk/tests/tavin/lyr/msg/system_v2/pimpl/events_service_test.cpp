/*
 * Checks that an Events_service turns log records into events, publishes them through its signal
 * and sends them to registered receivers on the bus. Service sets a threshold, registers the
 * service and installs log forwarding; Log_events listens to the signal and keeps the log events
 * written by these tests. Records are written through the real log, so texts carry a marker that
 * separates them from other output. Further tests cover the edges of forwarding: destruction,
 * logging from within a slot, throwing slots and the order of signal and receivers.
 */
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../bus_client_fixture.h"
#include "support/collector.h"
#include "support/eventually.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::test::Bus_client;
using tavin::test::Collector;

// A unique text, so records of other tests and threads are told apart.
std::string marker(const std::string& text) {
    // The counter is shared by all tests in the process, and it is atomic so that concurrent
    // callers still get different numbers.
    static std::atomic<int> counter{0};
    return "events-service-test " + std::to_string(++counter) + " " + text;
}

// A copy of the fields, taken inside the slot so that no message has to be kept open. The has_
// flags tell a field that was left out from one that was sent with its default value.
struct Log_event {
    std::string text;
    bool has_severity = false;
    int severity = -1;
    bool has_multiplicity = false;
    unsigned multiplicity = 0;
};

// The LOG_MESSAGE events of the signal whose text starts with the prefix.
class Log_events {
public:
    explicit Log_events(Events_service& service) {
        connection_ = service.event_signal().connect([this](const Control_message_safe& message) {
            const auto reader = message->read();
            for (const auto& event : reader->events()) {
                if (event.type() != pb::events::LOG_MESSAGE) continue;
                const auto& log = event.logmessageevent();
                // Searching backwards from position 0 can match at the start alone, so this is a
                // plain prefix test. It drops records that other code logs meanwhile.
                if (log.message().rfind("events-service-test", 0) != 0) continue;
                events_.put({log.message(), log.has_severity(), static_cast<int>(log.severity()),
                             log.has_multiplicity(), log.multiplicity()});
            }
        });
    }
    std::vector<Log_event> wait_for(std::size_t count) { return events_.wait_for(count); }
    std::vector<Log_event> items() { return events_.items(); }

private:
    Collector<Log_event> events_;
    // Declared after the collector so that it is destroyed first: the slot is disconnected before
    // the collector it writes to goes away.
    Scoped_connection connection_;
};

void write_log(log::Severity severity, const std::string& text, std::uint32_t multiplicity = 1) {
    log::Entry entry(severity);
    entry.multiplicity = multiplicity;
    entry.write(Text(text));
}

struct Service {
    explicit Service(log::Severity threshold = log::Severity::Info) {
        // Set before forwarding is installed, so the first forwarded record is already measured
        // against it.
        service.log_events_option.value = threshold;
        service.register_on(bus);
        service.install_log_forwarding();
    }
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Events_service service;
};

TEST(EventsService, ForwardsLogRecordsFromTheThresholdUp) {
    const struct {
        log::Severity threshold;
        std::vector<log::Severity> published;
    } cases[] = {
        {log::Severity::Info, {log::Severity::Info, log::Severity::Warning, log::Severity::Error, log::Severity::Fatal}},
        {log::Severity::Error, {log::Severity::Error, log::Severity::Fatal}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.threshold));
        Service fixture(c.threshold);
        Log_events events(fixture.service);
        // Severities are written from lowest to highest, so a record wrongly forwarded from below
        // the threshold would arrive first and fail the severity check at index 0. With Error as
        // threshold, three of the five are held back.
        for (const auto severity : {log::Severity::Debug, log::Severity::Info, log::Severity::Warning,
                                    log::Severity::Error, log::Severity::Fatal})
            write_log(severity, marker(std::to_string(static_cast<int>(severity))));
        const auto got = events.wait_for(c.published.size());
        ASSERT_EQ(got.size(), c.published.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(got[i].has_severity);
            EXPECT_EQ(got[i].severity, static_cast<int>(c.published[i]));
            // These records have multiplicity 1, which is not sent.
            EXPECT_FALSE(got[i].has_multiplicity);
        }
    }
}

TEST(EventsService, CarriesMultiplicityOnlyWhenItIsNotOne) {
    Service fixture;
    Log_events events(fixture.service);
    // A multiplicity of 7 travels with the event, while 1 leaves the field unset, so a receiver
    // has to treat a missing field as a single occurrence.
    write_log(log::Severity::Warning, marker("seven"), 7);
    write_log(log::Severity::Warning, marker("one"), 1);
    const auto got = events.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_TRUE(got[0].has_multiplicity);
    EXPECT_EQ(got[0].multiplicity, 7u);
    EXPECT_FALSE(got[1].has_multiplicity);
}

TEST(EventsService, StopsForwardingWhenDestroyed) {
    auto bus = std::make_shared<sys::System_bus>();
    Collector<std::string> texts;
    {
        // The service lives in this inner block, while the bus and the collector outlive it; the
        // second record is thus logged with everything but the service still in place.
        Events_service service;
        service.register_on(bus);
        service.install_log_forwarding();
        Scoped_connection connection = service.event_signal().connect([&](const Control_message_safe& message) {
            texts.put(message->read()->events(0).logmessageevent().message());
        });
        write_log(log::Severity::Info, marker("alive"));
    }
    write_log(log::Severity::Info, marker("gone"));
    const auto got = texts.items();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("alive"), std::string::npos);
}

// A slot of the event signal that logs while a record is published: the
// inner record is dropped, nothing deadlocks or recurses.
TEST(EventsService, RecordLoggedWhilePublishingIsDropped) {
    Service fixture;
    Log_events events(fixture.service);
    std::atomic<int> calls{0};
    // Logs again on each publication it sees. Were the inner record published too, the slot would
    // call itself through the log until the counter stops it.
    Scoped_connection logging_slot = fixture.service.event_signal().connect([&](const Control_message_safe&) {
        if (++calls > 100) return;  // bounded, should recursion creep in
        write_log(log::Severity::Error, marker("inner"));
    });
    // The outer record gives the first slot call. The SYSTEM_STARTED event gives the second, which
    // shows that records are also dropped while an ordinary event is published. Each call logs one
    // inner record, none is published, so the count ends at 2.
    write_log(log::Severity::Info, marker("outer"));
    fixture.service.publish_event(pb::events::SYSTEM_STARTED);
    // Read without waiting, because the slots run inside the calls above. SYSTEM_STARTED is
    // missing from this list since Log_events keeps log messages alone.
    const auto got = events.items();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].text.find("outer"), std::string::npos);
    EXPECT_EQ(calls.load(), 2);
}

// The failure of a publication never reaches the code that logged.
TEST(EventsService, PublicationFailureOfALogRecordIsCounted) {
    Service fixture;
    // Not derived from std::exception, so a handler for that type would let it through; the
    // service has to catch everything.
    struct Not_standard {};
    Scoped_connection throwing_slot =
        fixture.service.event_signal().connect([](const Control_message_safe&) { throw Not_standard{}; });
    EXPECT_NO_THROW(write_log(log::Severity::Warning, marker("thrown")));
    EXPECT_EQ(fixture.service.log_event_failures(), 1u);
}

TEST(EventsService, ReceiversGetEachPublicationAfterTheSignal) {
    Service fixture;
    // Delivered in the sender's thread: what the receiver holds when the
    // slot runs is what the publication sent it before the signal.
    Bus_client receiver(fixture.bus, util::bus::immediate_kind);
    Collector<std::size_t> held_by_receiver_in_slot;
    // Notes how many messages the receiver holds at the moment the signal fires: 0 at the first
    // publication and 1 at the second. Sending to receivers before the signal would give 1 and 2.
    Scoped_connection slot = fixture.service.event_signal().connect([&](const Control_message_safe&) {
        held_by_receiver_in_slot.put(receiver.answers.items().size());
    });
    fixture.service.add_event_receiver(receiver.node_id());
    fixture.service.publish_event(pb::events::SYSTEM_STARTED);
    write_log(log::Severity::Info, marker("to receiver"));
    const auto got = receiver.answers.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(held_by_receiver_in_slot.items(), (std::vector<std::size_t>{0, 1}));
    std::vector<int> types;
    for (const auto& message : got) types.push_back(message->read()->events(0).type());
    // Sorted by enum number to compare without regard to arrival order; the expected list
    // therefore has to be in rising numeric order as well.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<int>{pb::events::LOG_MESSAGE, pb::events::SYSTEM_STARTED}));
}

TEST(EventsService, DiscoverSystemsIsPublishedAndAnsweredEmpty) {
    Service fixture;
    Collector<std::string> published;
    Scoped_connection slot = fixture.service.event_signal().connect([&](const Control_message_safe& message) {
        const auto reader = message->read();
        // Keeps messages with a request and passes over events. The bytes are taken right here,
        // because the same message object changes later when the response is added.
        if (reader->has_request()) published.put(reader->SerializeAsString());
    });
    Bus_client client(fixture.bus);
    const auto request = Bus_client::make_request(pb::DISCOVER_SYSTEMS, 11);
    // Taken before the request is sent: the answer is the same object with a response added, so
    // serializing it afterwards would give different bytes.
    const std::string request_bytes = request->read()->SerializeAsString();
    const auto answer = client.ask(fixture.service.node_id(), request);
    ASSERT_EQ(answer, request);
    const auto reader = answer->read();
    ASSERT_TRUE(reader->has_response());
    EXPECT_EQ(reader->response().responseto(), 11);
    EXPECT_EQ(reader->response().type(), pb::DISCOVER_SYSTEMS);
    EXPECT_EQ(reader->response().errors_size(), 0);
    // The published bytes equal the original request, so it was published once and before the
    // response was written into it.
    EXPECT_EQ(published.items(), std::vector<std::string>{request_bytes});
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
