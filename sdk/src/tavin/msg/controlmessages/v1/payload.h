#pragma once
// Typed access to the payload of a request or response.
//
// The payload of a request or response of type T is the extension numbered T
// of RequestBase or ResponseBase. A message carries at most the payload of
// its own type; an extension of any other number is kept and sent on, but is
// not the message's payload. Pass the extension identifier of the payload
// message, e.g. find_request_payload(message, SetPipelineRequestMessage::SetPipelineRequest).
//
// Includes the generated control-message classes: include it only where
// payloads are read or written.

#include <type_traits>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::msg::controlmessages::v1 {

// The request's payload of the identifier's type, or null when the message
// has no request, the request is of another type, or it carries no payload
// (a bare request). Handlers whose payload has required fields do nothing
// with a request for which this is null.
template <typename Identifier>
auto find_request_payload(const pb::controlmessages::v1::MessageBase& message, const Identifier& id)
    -> const std::remove_cvref_t<decltype(message.request().GetExtension(id))>* {
    if (request_type(message) != id.number()) return nullptr;
    if (!message.request().HasExtension(id)) return nullptr;
    return &message.request().GetExtension(id);
}

// The response's payload of the identifier's type, or null when the message
// has no response, the response is of another type, or it is bare.
template <typename Identifier>
auto find_response_payload(const pb::controlmessages::v1::MessageBase& message, const Identifier& id)
    -> const std::remove_cvref_t<decltype(message.response().GetExtension(id))>* {
    if (response_type(message) != id.number()) return nullptr;
    if (!message.response().HasExtension(id)) return nullptr;
    return &message.response().GetExtension(id);
}

// The payload of the answer to the message's request, created when absent
// (see mutable_response_for_request). Throws Control_message_exception when
// the identifier belongs to another type than the response, whose payload
// it therefore cannot be.
template <typename Identifier>
auto mutable_response_payload(pb::controlmessages::v1::MessageBase& message, const Identifier& id)
    -> decltype(message.mutable_response()->MutableExtension(id)) {
    auto& response = mutable_response_for_request(message);
    if (response.type() != id.number())
        throw Control_message_exception(Text::format("Payload does not match the type of the response."));
    return response.MutableExtension(id);
}

} // namespace tavin::msg::controlmessages::v1
