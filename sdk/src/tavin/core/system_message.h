#pragma once
// tavin::System_message: a control message on the way through a system
// layer's bus, with the routing data next to it: the type under which it is
// dispatched and the node that is to receive the answer. Components and
// extensions answer remote procedure calls in it, so it sits here, below
// them; the layers know it as lyr::msg::sys::Message.
//
// A new message is made for every entry into the system bus and held by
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

namespace tavin {

class System_message {
public:
    using Message_type = pb::controlmessages::v1::MessageType;

    // PING: the dispatch key until type extraction finds another.
    static constexpr Message_type default_type = static_cast<Message_type>(58);

    System_message() = default;
    explicit System_message(Control_message_safe control_message) : message(std::move(control_message)) {}
    System_message(const System_message&) = delete;
    System_message& operator=(const System_message&) = delete;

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
    // Dispatch key.
    Message_type type = default_type;
    // Handlers that still have to answer; the one that brings it to zero
    // replies. One unless the sender hands the message to several nodes.
    std::atomic<std::int32_t> pending_handlers{1};
};

} // namespace tavin
