/*
 * Answers a ping on the spot: receive writes the response into the holder that carries the
 * request, then replies with the same message.
 */
#include "tavin/lyr/msg/sys/pimpl/ping_service_node.h"

#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;

Ping_service_node::~Ping_service_node() { detach(); }

const std::string& Ping_service_node::service_id() {
    static const std::string id = "PING_REPLY";
    return id;
}

void Ping_service_node::register_on(std::shared_ptr<System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::PING}, util::bus::immediate_kind);
}

void Ping_service_node::receive(const Message_ptr& message) {
    if (!message || !message->message || message->is_response) return;
    {
        // The block ends the write access before reply, since the sender handles the returned
        // message in this same thread and may want to read the holder.
        auto writer = message->message->write();
        if (!writer->has_request() || writer->has_response()) return;
        tavin::msg::controlmessages::v1::mutable_response_for_request(*writer);
    }
    reply(message);
}

} // namespace tavin::lyr::msg::sys::pimpl
