/*
 * Covers edge cases of answering remote procedure calls: where an unknown recipient is reported,
 * what happens with an exception that has no text, and which request a response stays tied to. The
 * first two work on the RPC payload, the last on the enclosing message.
 */
#include "tavin/msg/controlmessages/v1/rpc_response.h"

#include <gtest/gtest.h>

#include "tavin/core/exception.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;

TEST(RpcResponse, RecipientErrorComesInAResponseOfItsOwn) {
    pbc::ResponseBase response;
    add_rpc_recipient_not_found_error(response, "gate-7");
    const auto& rpc = response.GetExtension(pbc::RPCResponseMessage::RPCResponse);
    ASSERT_EQ(rpc.response_size(), 1);
    // The entry has no id because the error concerns the recipient, not one particular call in the
    // request.
    EXPECT_FALSE(rpc.response(0).has_id());
    ASSERT_EQ(rpc.response(0).errors_size(), 1);
    EXPECT_EQ(rpc.response(0).errors(0),
              "The RPC recipient 'gate-7' could not be located. If the RPC recipient is a component, make sure it "
              "matches the component's name in the current pipeline.");
    // The error lives only inside the RPC payload; the general error list of the response stays
    // empty.
    EXPECT_EQ(response.errors_size(), 0);
}

TEST(RpcResponse, ExceptionWithoutTextIsRefused) {
    struct Silent : std::exception {
        const char* what() const noexcept override { return nullptr; }
    };
    pbc::RPCResponse answer;
    EXPECT_THROW(add_rpc_method_exception(answer, "owner", "method", Silent{}), Invalid_pointer);
    // The null text must be refused before anything is appended, otherwise a blank error would
    // remain in the answer.
    EXPECT_EQ(answer.errors_size(), 0);
}

TEST(RpcResponse, SecondResponseForRequestKeepsTheFirst) {
    pbc::MessageBase message;
    message.mutable_request()->set_id(3);
    message.mutable_request()->set_type(pbc::REMOTE_PROCEDURE_CALL);
    mutable_response_for_request(message);
    // Changing the request id after the response exists must have no effect: the response still
    // answers 3, not 4.
    message.mutable_request()->set_id(4);
    const auto& response = mutable_response_for_request(message);
    EXPECT_EQ(response.responseto(), 3);
    EXPECT_EQ(response.type(), pbc::REMOTE_PROCEDURE_CALL);
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
