#pragma once
// The bridge between a router bus and the system bus: a pair of nodes that
// share one name. The router bridge takes each request a request processor
// sends on its router bus onto the system bus, addressed so that the answer
// comes back to its partner; the bus bridge hands that answer (the same
// control message, now holding the response) back to the processor.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::sys::pimpl {

// Node on the router bus, id name + "router_", subscribed to the key true.
class Bridge_router_message_bus_node : public Node<Bridge_router_message_bus_node, Router_bus> {
public:
    Bridge_router_message_bus_node(const std::string& name, std::shared_ptr<Router_bus> router_bus);
    ~Bridge_router_message_bus_node();

    void connect(std::shared_ptr<System_bus> system_bus, util::bus::Node_id partner);

    // Wraps the control message in an addressed system message (node id =
    // the partner) and sends it by type; an empty message is ignored.
    void receive(const Control_message_safe& message);

private:
    std::shared_ptr<System_bus> system_bus_;
    util::bus::Node_id partner_ = 0;
};

// Node on the system bus, id name + "bus_", subscribed to no type, so it
// only receives messages addressed to it. Its deliveries are immediate: the
// answer reaches the waiting processor in the answering node's thread.
class Bridge_other_message_bus_node : public Node<Bridge_other_message_bus_node, System_bus> {
public:
    Bridge_other_message_bus_node(const std::string& name, std::shared_ptr<System_bus> system_bus);
    ~Bridge_other_message_bus_node();

    void connect(std::shared_ptr<Router_bus> router_bus, util::bus::Node_id partner, util::bus::Node_id target);

    // Sends the bare control message to the processor on the router bus,
    // from the router bridge; a message without control message is ignored.
    void receive(const Message_ptr& message);

private:
    std::shared_ptr<Router_bus> router_bus_;
    util::bus::Node_id partner_ = 0;
    util::bus::Node_id target_ = 0;
};

struct Bus_bridge {
    std::unique_ptr<Bridge_router_message_bus_node> router_node;
    std::unique_ptr<Bridge_other_message_bus_node> bus_node;
};

// Builds and joins the pair for the request processor of the given number
// on the router bus. Empty buses throw Invalid_pointer.
Bus_bridge bridge_buses(const std::string& name, util::bus::Node_id processor, std::shared_ptr<Router_bus> router_bus,
                        std::shared_ptr<System_bus> system_bus);

} // namespace tavin::lyr::msg::sys::pimpl
