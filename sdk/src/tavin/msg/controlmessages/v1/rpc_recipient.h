#pragma once
// Who is to run the calls of a remote-procedure-call request.

#include <optional>
#include <string>

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// The recipient of the message's REMOTE_PROCEDURE_CALL request: present only
// when the message holds a request of that type carrying its RPC payload with
// the recipient set. Without it the calls go to the system's own handling.
std::optional<std::string> get_rpc_recipient(const pb::controlmessages::v1::MessageBase& message);

} // namespace tavin::msg::controlmessages::v1
