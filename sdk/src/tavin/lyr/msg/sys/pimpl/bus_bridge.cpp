/*
 * Carries a request from a router bus to the system bus and its answer back. The router node wraps
 * the bare control message with its partner's number as return address, so Node::reply reaches the
 * bus node, which hands the same control message to the processor. Both nodes must be registered
 * before connect joins them, because each needs the other's number.
 */
#include "tavin/lyr/msg/sys/pimpl/bus_bridge.h"

#include <mutex>

namespace tavin::lyr::msg::sys::pimpl {

Bridge_router_message_bus_node::Bridge_router_message_bus_node(const std::string& name,
                                                               std::shared_ptr<Router_bus> router_bus) {
    attach(name + "router_", std::move(router_bus), {true});
}

// Detaches while the members that receive uses still exist; the base destructor would do it too
// late.
Bridge_router_message_bus_node::~Bridge_router_message_bus_node() { detach(); }

void Bridge_router_message_bus_node::connect(std::shared_ptr<System_bus> system_bus, util::bus::Node_id partner) {
    system_bus_ = check_pointer(std::move(system_bus));
    partner_ = partner;
}

void Bridge_router_message_bus_node::receive(const Control_message_safe& message) {
    if (!message || !system_bus_) return;
    auto system_message = std::make_shared<Message>(message);
    system_message->node_id = partner_;
    // Makes Node::reply send to node_id instead of dispatching the answer by type.
    system_message->broadcast = false;
    Message_type_extractor::extract(*system_message);
    // Sent in the partner's name, so that sender and return address agree.
    system_bus_->send(system_message, partner_);
}

Bridge_other_message_bus_node::Bridge_other_message_bus_node(const std::string& name,
                                                             std::shared_ptr<System_bus> system_bus) {
    attach(name + "bus_", std::move(system_bus), {}, util::bus::immediate_kind);
}

Bridge_other_message_bus_node::~Bridge_other_message_bus_node() { detach(); }

void Bridge_other_message_bus_node::connect(std::shared_ptr<Router_bus> router_bus, util::bus::Node_id partner,
                                            util::bus::Node_id target) {
    router_bus_ = check_pointer(std::move(router_bus));
    partner_ = partner;
    target_ = target;
}

void Bridge_other_message_bus_node::receive(const Message_ptr& message) {
    if (!message || !message->message || !router_bus_) return;
    // The sender is the router node's number, since this node has none on the router bus.
    router_bus_->send_to_node(target_, message->message, partner_);
}

Bus_bridge bridge_buses(const std::string& name, util::bus::Node_id processor, std::shared_ptr<Router_bus> router_bus,
                        std::shared_ptr<System_bus> system_bus) {
    check_pointer(router_bus);
    check_pointer(system_bus);
    Bus_bridge bridge;
    bridge.router_node = std::make_unique<Bridge_router_message_bus_node>(name, router_bus);
    bridge.bus_node = std::make_unique<Bridge_other_message_bus_node>(name, system_bus);
    bridge.router_node->connect(system_bus, bridge.bus_node->node_id());
    bridge.bus_node->connect(router_bus, bridge.router_node->node_id(), processor);
    return bridge;
}

} // namespace tavin::lyr::msg::sys::pimpl
