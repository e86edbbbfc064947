/*
 * Checks when get_rpc_recipient finds a recipient: the message needs a request of type
 * REMOTE_PROCEDURE_CALL, carrying an RPC payload in which the recipient is set. Each case builds
 * one message, and the loop compares the optional result with the expected one.
 */
#include "tavin/msg/controlmessages/v1/rpc_recipient.h"

#include <functional>

#include <gtest/gtest.h>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace {

namespace pb = tavin::pb::controlmessages::v1;
using namespace tavin::msg::controlmessages::v1;

// Both mutable calls create what is absent, so using this helper also adds a request and an RPC
// payload to the message. Cases that need a payload must call it; the bare request case must not.
pb::RPCRequestMessage* rpc_payload(pb::MessageBase& message) {
    return message.mutable_request()->MutableExtension(pb::RPCRequestMessage::RPCRequest);
}

TEST(RpcRecipient, OnlyFromTheRpcPayloadOfAnRpcRequest) {
    struct Case {
        const char* name;
        std::function<void(pb::MessageBase&)> build;
        // nullopt and "" are different results here: the first means no recipient was given, the
        // second that an empty one was set.
        std::optional<std::string> expected;
    } cases[] = {
        {"no request", [](pb::MessageBase&) {}, std::nullopt},
        {"bare rpc request", [](pb::MessageBase& m) { set_request(m, 1, pb::REMOTE_PROCEDURE_CALL); },
         std::nullopt},
        {"payload without recipient",
         [](pb::MessageBase& m) {
             set_request(m, 1, pb::REMOTE_PROCEDURE_CALL);
             rpc_payload(m)->add_requests()->set_method("get_capabilities");
         },
         std::nullopt},
        {"recipient",
         [](pb::MessageBase& m) {
             set_request(m, 1, pb::REMOTE_PROCEDURE_CALL);
             rpc_payload(m)->set_recipient("Gate 1");
         },
         "Gate 1"},
        {"empty recipient is still a recipient",
         [](pb::MessageBase& m) {
             set_request(m, 1, pb::REMOTE_PROCEDURE_CALL);
             rpc_payload(m)->set_recipient("");
         },
         ""},
        {"rpc payload on a request of another type",
         [](pb::MessageBase& m) {
             // The payload is the same as in the "recipient" case, so the type PING alone makes
             // the result nullopt.
             set_request(m, 1, pb::PING);
             rpc_payload(m)->set_recipient("Gate 1");
         },
         std::nullopt},
        {"rpc payload on a response only",
         [](pb::MessageBase& m) {
             // The type and payload sit on the response while the message has no request, so
             // nothing may be found.
             auto* response = m.mutable_response();
             response->set_type(pb::REMOTE_PROCEDURE_CALL);
             response->MutableExtension(pb::RPCResponseMessage::RPCResponse)->add_response();
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::MessageBase message;
        c.build(message);
        EXPECT_EQ(get_rpc_recipient(message), c.expected);
    }
}

} // namespace
