/*
 * Checks the helpers that build, inspect, serialize and parse control messages. The type queries
 * return an optional, because the generated getters give an absent request or response the same
 * values as a real START_PIPELINE. Serializing does not check for required fields, while parsing
 * does, so an incomplete message can be written but is refused on receipt.
 */
#include "tavin/msg/controlmessages/v1/control_message.h"

#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace tavin::msg::controlmessages::v1;

TEST(ControlMessage, AbsentPartsAreToldApartFromStartPipeline) {
    pb::MessageBase message;
    // The generated getters read an absent request as START_PIPELINE with Id 0 ...
    EXPECT_EQ(message.request().type(), pb::START_PIPELINE);
    EXPECT_EQ(message.request().id(), 0);
    EXPECT_EQ(message.response().type(), pb::START_PIPELINE);
    EXPECT_EQ(message.response().responseto(), 0);
    // ... without creating it.
    EXPECT_FALSE(message.has_request());
    EXPECT_FALSE(message.has_response());
    EXPECT_EQ(request_type(message), std::nullopt);
    EXPECT_EQ(response_type(message), std::nullopt);
    EXPECT_FALSE(is_pending_request(message));

    // From here on the request exists with the very type that the getter reported while it was
    // absent, so only a presence check can tell the two states apart.
    set_request(message, 3, pb::START_PIPELINE);
    EXPECT_EQ(request_type(message), pb::START_PIPELINE);
    EXPECT_TRUE(is_pending_request(message));

    message.mutable_response()->set_type(pb::START_PIPELINE);
    EXPECT_EQ(response_type(message), pb::START_PIPELINE);
    // A message is pending while it has a request and no response; adding the response alone ends
    // that, and the request stays.
    EXPECT_FALSE(is_pending_request(message));
}

TEST(ControlMessage, SetRequestReplacesTheWholeRequest) {
    pb::MessageBase message;
    // The first request gets a payload extension so that the next call has something to leave
    // behind if it merely overwrote id and type.
    auto& old_request = set_request(message, 7, pb::SET_PIPELINE);
    old_request.MutableExtension(pb::SetPipelineRequestMessage::SetPipelineRequest)
        ->mutable_pipeline()
        ->set_version(3);

    auto& request = set_request(message, 8, pb::PING);
    EXPECT_EQ(request.id(), 8);
    EXPECT_EQ(request.type(), pb::PING);
    EXPECT_FALSE(request.HasExtension(pb::SetPipelineRequestMessage::SetPipelineRequest));
    // Comparing the exact bytes shows that nothing else of the old request survives, beyond the
    // one extension tested above.
    EXPECT_EQ(serialize_message(message), std::string("\x0A\x04\x08\x08\x10\x3A", 6));
}

TEST(ControlMessage, WritesWithoutCheckingAndParsesWithChecking) {
    // A request without Type: written as it is, refused by the receiver.
    pb::MessageBase incomplete;
    incomplete.mutable_request()->set_id(1);
    const auto bytes = serialize_message(incomplete);
    EXPECT_EQ(bytes, std::string("\x0A\x02\x08\x01", 4));
    pb::MessageBase received;
    EXPECT_FALSE(parse_message(bytes, received));

    pb::MessageBase ping;
    set_request(ping, 1, pb::PING);
    ASSERT_TRUE(parse_message(serialize_message(ping), received));
    EXPECT_EQ(request_type(received), pb::PING);
    EXPECT_EQ(received.request().id(), 1);

    // An empty frame is an empty, valid message; a truncated one is refused.
    EXPECT_TRUE(parse_message({}, received));
    // The target still held the PING request from the parse before, so this shows that parsing
    // replaces the old contents and does not merge into them.
    EXPECT_FALSE(received.has_request());
    EXPECT_FALSE(parse_message(std::string("\x0A\x04\x08\x01", 4), received));
}

} // namespace
