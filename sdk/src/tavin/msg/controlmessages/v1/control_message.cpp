/*
 * Helpers around the control protocol envelope: they query it, start a request in it, and turn it
 * into bytes and back. Writing and reading are not symmetric, since a message lacking a required
 * field can be serialized but is refused by the parser.
 */
#include "tavin/msg/controlmessages/v1/control_message.h"

#include <limits>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::msg::controlmessages::v1 {

std::optional<pb::controlmessages::v1::MessageType> request_type(const pb::controlmessages::v1::MessageBase& message) {
    if (!message.has_request() || !message.request().has_type()) return std::nullopt;
    return message.request().type();
}

std::optional<pb::controlmessages::v1::MessageType> response_type(const pb::controlmessages::v1::MessageBase& message) {
    if (!message.has_response() || !message.response().has_type()) return std::nullopt;
    return message.response().type();
}

bool is_pending_request(const pb::controlmessages::v1::MessageBase& message) {
    return message.has_request() && !message.has_response();
}

pb::controlmessages::v1::RequestBase& set_request(pb::controlmessages::v1::MessageBase& message, std::int32_t id,
                                                  pb::controlmessages::v1::MessageType type) {
    // Creates the request if there is none. A response or events already in the message stay, so
    // one that holds a response still does not count as pending afterwards.
    auto& request = *message.mutable_request();
    request.Clear();
    request.set_id(id);
    request.set_type(type);
    return request;
}

std::string serialize_message(const pb::controlmessages::v1::MessageBase& message) {
    return message.SerializePartialAsString();
}

bool parse_message(std::string_view bytes, pb::controlmessages::v1::MessageBase& message) {
    // The protobuf call takes its size as an int, so a longer frame is refused before the cast
    // could change its length.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    return message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace tavin::msg::controlmessages::v1
