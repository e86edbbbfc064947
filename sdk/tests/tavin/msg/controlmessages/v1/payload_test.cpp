/*
 * Checks typed access to the payload extensions of requests and responses. The find functions
 * return a pointer, null unless the payload is present and belongs to the type of the request or
 * response that holds it. The mutable functions create the response from the request in the same
 * message, so the request has to be set first.
 */
#include "tavin/msg/controlmessages/v1/payload.h"

#include <gtest/gtest.h>

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace tavin::msg::controlmessages::v1;

TEST(Payload, RequestPayloadOnlyOfTheRequestsOwnType) {
    const auto& set_pipeline = pb::SetPipelineRequestMessage::SetPipelineRequest;
    pb::MessageBase message;
    EXPECT_EQ(find_request_payload(message, set_pipeline), nullptr) << "no request";

    set_request(message, 1, pb::SET_PIPELINE);
    EXPECT_EQ(find_request_payload(message, set_pipeline), nullptr) << "bare request";
    // The generated read of a bare request gives the default instance.
    EXPECT_EQ(&message.request().GetExtension(set_pipeline), &pb::SetPipelineRequestMessage::default_instance());

    message.mutable_request()->MutableExtension(set_pipeline)->mutable_pipeline()->set_version(3);
    const auto* payload = find_request_payload(message, set_pipeline);
    // Stops the test here on null, as the next line dereferences the pointer.
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->pipeline().version(), 3);

    // The same extension on a request of another type is not its payload.
    message.mutable_request()->set_type(pb::PERSIST_PIPELINE);
    // The lookup goes by the request's type as well as by the extension, so changing the type
    // hides the payload without removing it.
    EXPECT_EQ(find_request_payload(message, set_pipeline), nullptr);
    EXPECT_TRUE(message.request().HasExtension(set_pipeline)) << "kept nonetheless";
}

TEST(Payload, AnswerCarriesThePayloadOfItsType) {
    const auto& running_state = pb::GetRunningStateResponseMessage::GetRunningStateResponse;
    pb::MessageBase message;
    set_request(message, 4, pb::GET_RUNNING_STATE);

    // Creates the response on first use and ties it to the request: its responseto becomes the
    // request's id, 4.
    auto* state = mutable_response_payload(message, running_state);
    state->set_state(pb::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING);
    state->set_recordingstate(pb::GetRunningStateResponseMessage::RECORDINGSTATE_STOPPED);
    EXPECT_EQ(message.response().responseto(), 4);

    // The answer is read from a parsed copy, so the payload and its type must survive the wire
    // format.
    pb::MessageBase received;
    ASSERT_TRUE(parse_message(serialize_message(message), received));
    const auto* read = find_response_payload(received, running_state);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->state(), pb::GetRunningStateResponseMessage::RUNNINGSTATE_RUNNING);
    EXPECT_EQ(find_response_payload(received, pb::GetPipelineResponseMessage::GetPipelineResponse), nullptr);

    // A payload of another type cannot be the answer's payload.
    EXPECT_THROW(mutable_response_payload(message, pb::GetPipelineResponseMessage::GetPipelineResponse),
                 Control_message_exception);
    // The refused call must leave no trace: the foreign extension is not created before the
    // exception is thrown.
    EXPECT_FALSE(message.response().HasExtension(pb::GetPipelineResponseMessage::GetPipelineResponse));
}

TEST(Payload, ResponsePayloadAbsentOnABareResponse) {
    pb::MessageBase message;
    set_request(message, 2, pb::PING);
    mutable_response_for_request(message);
    EXPECT_EQ(find_response_payload(message, pb::PingResponseMessage::PingResponse), nullptr);
    // The bare response repeats the request's id 2 and type PING, and no extension is written for
    // the payload that was not set.
    EXPECT_EQ(serialize_message(message), std::string("\x0A\x04\x08\x02\x10\x3A\x12\x04\x08\x02\x10\x3A", 12));
}

} // namespace
