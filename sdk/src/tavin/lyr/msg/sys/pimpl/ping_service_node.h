#pragma once
// tavin::lyr::msg::sys::pimpl::Ping_service_node: "PING_REPLY" on the
// server's system bus. It answers a PING request in place with an empty
// response (ResponseTo = the request's Id, Type = the request's Type) and
// returns the message to its sender. A message that already holds a
// response, or holds no request, gets no reply.
//
// Thread-safe: it keeps no state. Its deliveries are immediate: the answer
// is written and returned in the sender's thread, with no pool hop.

#include <memory>
#include <string>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::sys::pimpl {

class Ping_service_node : public Node<Ping_service_node, System_bus> {
public:
    ~Ping_service_node();

    // "PING_REPLY".
    static const std::string& service_id();
    // Registers the node for PING.
    void register_on(std::shared_ptr<System_bus> bus);

    void receive(const Message_ptr& message);
};

} // namespace tavin::lyr::msg::sys::pimpl
