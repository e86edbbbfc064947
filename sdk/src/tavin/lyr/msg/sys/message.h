#pragma once
// tavin::lyr::msg::sys::Message: a control message on the way through a
// layer's system bus (tavin::System_message, which components and
// extensions see too), and the key policies of the two buses of a layer.

#include <memory>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/system_message.h"

namespace tavin::pb::controlmessages::v1 {
enum MessageType : int;
}

namespace tavin::lyr::msg::sys {

using Message = System_message;
using Message_ptr = std::shared_ptr<Message>;

// The key policy of the system bus: under the control message's shared lock
// the type becomes the request's Type, else the response's Type, else stays;
// a response sets `is_response`, events set `has_events` (neither is ever
// cleared). The message must carry a control message (callers check).
struct Message_type_extractor {
    pb::controlmessages::v1::MessageType operator()(const Message_ptr& message) const;
    static pb::controlmessages::v1::MessageType extract(Message& message);
};

// The key policy of a router bus, whose messages are bare control
// messages: always true, the key of the router bridge.
struct Router_message_type_extractor {
    bool operator()(const Control_message_safe&) const noexcept { return true; }
};

} // namespace tavin::lyr::msg::sys
