/*
 * Follows a request from set_request through the response helpers and over the wire. The response
 * is created on the message that holds the request, takes its id and type, and is reused by later
 * calls, so errors accumulate on it. Most tests then serialize and parse the message, because
 * parse_message refuses a reply with missing required fields.
 */
#include "tavin/msg/controlmessages/v1/response.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace tavin::msg::controlmessages::v1;

TEST(Response, AnswersOnTheSameMessageOnce) {
    pb::MessageBase message;
    set_request(message, 42, pb::GET_RUNNING_STATE);

    auto& response = mutable_response_for_request(message);
    EXPECT_EQ(response.responseto(), 42);
    EXPECT_EQ(response.type(), pb::GET_RUNNING_STATE);
    EXPECT_EQ(response.errors_size(), 0);
    EXPECT_TRUE(message.has_request()) << "the reply keeps the request";
    EXPECT_EQ(message.request().id(), 42);

    // A message that is already answered keeps its response as it is.
    response.set_responseto(5);
    auto& again = mutable_response_for_request(message);
    // Getting the same object back, with the altered 5 instead of 42, shows that the second call
    // does not fill in the fields again.
    EXPECT_EQ(&again, &response);
    EXPECT_EQ(again.responseto(), 5);

    // The reply is complete, so the client accepts it.
    pb::MessageBase received;
    ASSERT_TRUE(parse_message(serialize_message(message), received));
    EXPECT_EQ(response_type(received), pb::GET_RUNNING_STATE);
}

TEST(Response, NothingToAnswerWithoutARequest) {
    pb::MessageBase message;
    EXPECT_THROW(mutable_response_for_request(message), Control_message_exception);
    EXPECT_THROW(answer_with_error(message, "failed"), Control_message_exception);
    // A refused call must not leave an empty response behind, since the message would then look
    // answered.
    EXPECT_FALSE(message.has_response());
    // The same call was already shown to throw above, so this block only needs to compare the
    // text.
    try {
        mutable_response_for_request(message);
    } catch (const tavin::Exception& e) {
        EXPECT_STREQ(e.what(), "tavin::msg::controlmessages::v1: Control message holds no request to answer.");
    }
}

TEST(Response, RefusedRequestReachesTheClientAsAnError) {
    pb::MessageBase message;
    set_request(message, 9, pb::SET_PIPELINE);
    try {
        throw std::runtime_error("Invalid tavin::pb::controlmessages::v1::Pipeline.");
    } catch (const std::exception& e) {
        answer_with_error(message, e.what());
    }
    // The response now exists, so this call appends a second error to it and leaves responseto at
    // 9.
    answer_with_error(message, "");

    pb::MessageBase received;
    // The round trip proves that the errors carry what the parser requires, which reading the
    // local message would not show.
    ASSERT_TRUE(parse_message(serialize_message(message), received));
    ASSERT_EQ(received.response().errors_size(), 2);
    EXPECT_EQ(received.response().responseto(), 9);
    EXPECT_EQ(received.response().type(), pb::SET_PIPELINE);
    EXPECT_EQ(received.response().errors(0).description(), "Invalid tavin::pb::controlmessages::v1::Pipeline.");
    // An empty text is still a present Description, so the reply stays valid.
    EXPECT_TRUE(received.response().errors(1).has_description());
    EXPECT_EQ(received.response().errors(1).description(), "");

    // A ResponseError without Description makes the whole reply unreadable;
    // the helpers never produce one.
    message.mutable_response()->add_errors();
    // Serializing still yields bytes here; the refusal comes from the receiving side, for the
    // whole message and not just for the incomplete error.
    EXPECT_FALSE(parse_message(serialize_message(message), received));
}

TEST(Response, ErrorsKeepTheirOrderNextToAPayload) {
    pb::MessageBase message;
    set_request(message, 1, pb::GET_OUTPUT_CATALOG);
    auto& response = mutable_response_for_request(message);
    // Creating the catalog makes the payload present even though the catalog is empty, so errors
    // and payload travel in the same response.
    response.MutableExtension(pb::GetOutputCatalogResponseMessage::GetOutputCatalogResponse)->mutable_catalog();
    add_response_error(response, "first");
    // Long enough to reveal a length limit on error texts, if one were applied.
    add_response_error(response, std::string(2000, 'x'));

    pb::MessageBase received;
    ASSERT_TRUE(parse_message(serialize_message(message), received));
    ASSERT_EQ(received.response().errors_size(), 2);
    EXPECT_EQ(received.response().errors(0).description(), "first");
    EXPECT_EQ(received.response().errors(1).description().size(), 2000u) << "texts are carried whole";
    EXPECT_TRUE(received.response().HasExtension(pb::GetOutputCatalogResponseMessage::GetOutputCatalogResponse));
}

} // namespace
