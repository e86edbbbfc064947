/*
 * Checks the historian that remembers, for each response type and each event type, the last
 * message that carried it, and the pipe that replays this memory to receivers that connect late.
 * Each added message takes the next sequence number, and the history lists the surviving messages
 * by that number, each once. The numbers are compacted when they pass a thousand, which must
 * change neither the survivors nor their order.
 */
#include "tavin/msg/controlmessages/v1/control_message_historian.h"

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using tavin::Control_message_safe;
using tavin::msg::controlmessages::v1::Control_message_historian;

// Builds a message with an optional response and any number of events. Passing nullopt and no
// events gives an empty message, which belongs to no type and so never shows up in a history.
Control_message_safe make(std::optional<pb::MessageType> response, std::initializer_list<pb::events::EventType> events = {}) {
    auto message = std::make_shared<pb::MessageBase>();
    if (response) {
        message->mutable_response()->set_type(*response);
        message->mutable_response()->set_responseto(1);
    }
    for (auto type : events) message->add_events()->set_type(type);
    return std::make_shared<tavin::Control_message_holder>(std::move(message));
}

TEST(ControlMessageHistorian, KeepsTheLatestOfEachTypeInRecordingOrder) {
    Control_message_historian historian;
    const auto first_catalog = make(pb::GET_OUTPUT_CATALOG);
    const auto second_catalog = make(pb::GET_OUTPUT_CATALOG);
    const auto state = make(std::nullopt, {pb::events::NEW_PIPELINE_STATE});
    historian.add(first_catalog);
    historian.add(second_catalog);
    historian.add(state);
    // Both catalog messages share a response type, so the second displaces the first and takes its
    // own later place, still ahead of the state event.
    EXPECT_EQ(historian.get_history(), (std::vector<Control_message_safe>{second_catalog, state}));

    // One message with a response and two events is listed once; an empty
    // message still takes a number.
    const auto combined = make(pb::PING, {pb::events::LOG_MESSAGE, pb::events::SHUTTING_DOWN});
    historian.add(combined);
    historian.add(make(std::nullopt));
    EXPECT_EQ(historian.get_history(), (std::vector<Control_message_safe>{second_catalog, state, combined}));
    // Five messages were added with numbers 0 to 4, so the next is 5, although only three of them
    // are in the history.
    EXPECT_EQ(historian.next_sequence(), 5u);

    historian.clear();
    EXPECT_TRUE(historian.get_history().empty());
    EXPECT_EQ(historian.next_sequence(), 0u);
    EXPECT_THROW(historian.add(nullptr), tavin::Invalid_pointer);
}

TEST(ControlMessageHistorian, CompactsItsSequenceNumbersPastAThousand) {
    Control_message_historian historian;
    const auto event = make(std::nullopt, {pb::events::CONNECTION_STATE});
    historian.add(event);
    Control_message_safe last;
    // With the event before it, the loop brings the total to 1001 messages, and the last of them
    // sets off the compaction. The two survivors are renumbered 0 and 1, which leaves 2 as the
    // next number.
    for (int i = 0; i < 1000; ++i) historian.add(last = make(pb::GET_RUNNING_STATE));
    EXPECT_EQ(historian.next_sequence(), 2u);
    EXPECT_EQ(historian.get_history(), (std::vector<Control_message_safe>{event, last}));

    Control_message_historian alone;
    // The same total with one type only: a single survivor gets number 0 and the next is 1.
    for (int i = 0; i < 1001; ++i) alone.add(last = make(pb::GET_RUNNING_STATE));
    EXPECT_EQ(alone.next_sequence(), 1u);
    EXPECT_EQ(alone.get_history(), (std::vector<Control_message_safe>{last}));
}

TEST(ControlMessageHistorian, HistorianPipeReplaysTheLatestStateToALateReceiver) {
    Control_message_historian historian;
    auto pipe = tavin::contracts::make_control_message_historian_pipe("control_pipe", historian);
    auto upstream = tavin::contracts::make_control_message_pipe("control_pipe", 4);
    ASSERT_TRUE(pipe->connect(*upstream, {}));
    std::vector<Control_message_safe> sent = {
        make(pb::GET_OUTPUT_CATALOG),                           // A
        make(std::nullopt, {pb::events::NEW_PIPELINE_STATE}),   // E
        make(pb::GET_OUTPUT_CATALOG),                           // A
        make(pb::GET_PIPELINE, {pb::events::NEW_PIPELINE_STATE}),  // B and E together
        make(pb::GET_OUTPUT_CATALOG),                           // A, the last
    };
    for (const auto& message : sent) upstream->flow_model()->send(message);

    std::vector<Control_message_safe> received;
    auto in = tavin::contracts::make_control_message_pipe("control_pipe", 2);
    // The receiver has to be in place before connect, because the replay happens during that call.
    in->flow_model()->set_receiver([&](const Control_message_safe& m) { received.push_back(m); });
    ASSERT_TRUE(in->connect(*pipe, {}));
    // The fourth message replaces the second as the latest pipeline state event and is also the
    // latest pipeline response, yet it arrives once. The last catalog message follows it, as it
    // was recorded later.
    EXPECT_EQ(received, (std::vector<Control_message_safe>{sent[3], sent[4]}));

    const auto live = make(pb::PING);
    upstream->flow_model()->send(live);
    EXPECT_EQ(received.back(), live);
    // Two replayed messages and one live one: a new message is passed on once and does not set off
    // another replay.
    EXPECT_EQ(received.size(), 3u);
}

} // namespace
