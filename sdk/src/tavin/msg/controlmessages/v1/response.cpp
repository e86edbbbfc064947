/*
 * Puts the answer to a request on the message that carries it; errors reach the message through
 * the same find-or-create step as any other answer, so several failures gather in one response.
 */
#include "tavin/msg/controlmessages/v1/response.h"

#include <string>

#include "tavin/msg/controlmessages/v1/control_message.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::msg::controlmessages::v1 {

pb::controlmessages::v1::ResponseBase& mutable_response_for_request(pb::controlmessages::v1::MessageBase& message) {
    // Tested before the request, so a message holding only a response is accepted.
    // mutable_response() creates what is absent, so it must not run ahead of these checks.
    if (message.has_response()) return *message.mutable_response();
    if (!message.has_request())
        throw Control_message_exception(Text::format("Control message holds no request to answer."));
    auto& response = *message.mutable_response();
    response.set_responseto(message.request().id());
    response.set_type(message.request().type());
    return response;
}

void add_response_error(pb::controlmessages::v1::ResponseBase& response, std::string_view description) {
    response.add_errors()->set_description(std::string(description));
}

pb::controlmessages::v1::ResponseBase& answer_with_error(pb::controlmessages::v1::MessageBase& message,
                                                         std::string_view description) {
    auto& response = mutable_response_for_request(message);
    add_response_error(response, description);
    return response;
}

} // namespace tavin::msg::controlmessages::v1
