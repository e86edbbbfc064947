/*
 * Gives a caller one blocking call for a request that travels over an asynchronous router bus. The
 * order is attach, which makes the waiter, then set_target, which gives the waiter its callee and
 * opens the bridged flag. From then on process looks up the timeout by request type and
 * request_and_wait hands the request to the waiter.
 */
#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"

#include "tavin/core/exception.h"
#include "tavin/util/bus/synchronous_to_asynchronous_node.h"

namespace tavin::lyr::msg::sys::pimpl {

class Network_processor_node::Waiter
    : public util::bus::Synchronous_to_asynchronous_node<Router_bus, Control_message_safe, Holder_identity> {
public:
    using Synchronous_to_asynchronous_node::Synchronous_to_asynchronous_node;
};

Network_processor_node::Network_processor_node(Request_timeouts timeouts) : timeouts_(std::move(timeouts)) {}

Network_processor_node::~Network_processor_node() = default;

util::bus::Node_id Network_processor_node::attach(std::shared_ptr<Router_bus> router_bus) {
    check_pointer(router_bus);
    if (waiter_) throw Exception("tavin::lyr::msg::sys::pimpl", Text("Processor already attached."));
    router_bus_ = std::move(router_bus);
    // The answer receiver is a receiver of kind 1; its callee is set once
    // the bridge exists.
    waiter_ = std::make_unique<Waiter>(*router_bus_, util::bus::Node_id{0}, 1);
    return waiter_->node_id();
}

void Network_processor_node::set_target(util::bus::Node_id router_bridge) {
    if (!waiter_) throw Exception("tavin::lyr::msg::sys::pimpl", Text("Processor not attached."));
    waiter_->set_callee(router_bridge);
    // Stored last, with release order: a thread that reads true through bridged() also sees the
    // waiter and its callee.
    bridged_.store(true, std::memory_order_release);
}

Control_message_safe Network_processor_node::process(const Control_message_safe& request) {
    if (!request) return request;
    return request_and_wait(request, timeouts_.seconds_for(request));
}

Control_message_safe Network_processor_node::request_and_wait(const Control_message_safe& request,
                                                             double timeout_seconds) {
    // This test also protects waiter_, which is null before attach: the flag turns true only in
    // set_target, which throws without a waiter.
    if (!request || !bridged()) return request;
    return waiter_->send(request, timeout_seconds);
}

} // namespace tavin::lyr::msg::sys::pimpl
