/*
 * Reads the recipient from a request's RPC payload.
 */
#include "tavin/msg/controlmessages/v1/rpc_recipient.h"

#include "tavin/msg/controlmessages/v1/payload.h"

namespace tavin::msg::controlmessages::v1 {

std::optional<std::string> get_rpc_recipient(const pb::controlmessages::v1::MessageBase& message) {
    const auto* payload = find_request_payload(message, pb::controlmessages::v1::RPCRequestMessage::RPCRequest);
    // A recipient that is set but empty is returned as an empty string, which differs from no
    // recipient.
    if (payload == nullptr || !payload->has_recipient()) return std::nullopt;
    return payload->recipient();
}

} // namespace tavin::msg::controlmessages::v1
