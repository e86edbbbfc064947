#pragma once
// tavin::lyr::msg::sys::Message: a control message on the way through a
// layer's system bus, with the routing data next to it: the type under
// which it is dispatched and the node that is to receive the answer.
//
// A new Message is made for every entry into the system bus and held by
// shared pointer; the control message inside is shared with its sender, so
// a response a handler writes into it is seen by everybody holding it.
//
// The routing fields are written by the sending thread before the message
// enters the bus (type extraction) and only read afterwards;
// `pending_handlers` is the one field that several handlers change, so it
// is atomic.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "tavin/core/control_message_safe.h"

namespace tavin::pb::controlmessages::v1 {
enum MessageType : int;
}

namespace tavin::lyr::msg::sys {

class Message {
public:
    using Message_type = pb::controlmessages::v1::MessageType;

    Message();
    explicit Message(Control_message_safe control_message);
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    // The control message; empty for a message that carries none.
    Control_message_safe message;
    // Number of the node that receives the answer when `broadcast` is false.
    std::uint32_t node_id = 0;
    // True: the answer is dispatched by type; false: it goes to `node_id`.
    bool broadcast = true;
    // Set by type extraction when the control message holds a response.
    bool is_response = false;
    // Set by type extraction when the control message holds events.
    bool has_events = false;
    // Answer timeout of this one message, in seconds, when set.
    std::optional<double> timeout;
    // Dispatch key; PING until type extraction finds another.
    Message_type type;
    // Handlers that still have to answer; the one that brings it to zero
    // replies. One unless the sender hands the message to several nodes.
    std::atomic<std::int32_t> pending_handlers{1};
};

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
