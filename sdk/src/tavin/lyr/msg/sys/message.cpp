/*
 * Finds the bus key of a system message in the control message it wraps, and stores it with the
 * answer and event flags in the message itself.
 */
#include "tavin/lyr/msg/sys/message.h"

#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys {

namespace pb = tavin::pb::controlmessages::v1;

static_assert(Message::default_type == pb::PING);

pb::MessageType Message_type_extractor::operator()(const Message_ptr& message) const {
    return extract(*check_pointer(message));
}

pb::MessageType Message_type_extractor::extract(Message& message) {
    auto reader = check_pointer(message.message)->read();
    if (reader->has_request())
        message.type = reader->request().type();
    else if (reader->has_response())
        message.type = reader->response().type();
    // Tested apart from the type: a message holding both parts keeps the request's type yet counts
    // as an answer.
    if (reader->has_response()) message.is_response = true;
    if (reader->events_size() > 0) message.has_events = true;
    return message.type;
}

} // namespace tavin::lyr::msg::sys
