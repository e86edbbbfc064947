/*
 * Links outside signals to the front bus: each connected source gets a slot that holds the shared
 * forwarder instead of the node, and the node keeps the connections so that its end cuts them.
 */
#include "tavin/sch/bus/front/scheduler_input_pipe_node.h"

#include "tavin/core/exception.h"

namespace tavin::sch::bus::front {

Scheduler_input_pipe_node::Scheduler_input_pipe_node(std::shared_ptr<Front_bus> front_bus, std::string name) {
    check_pointer(front_bus);
    // Must come before the move of front_bus into the forwarder, which leaves the pointer null.
    const std::uint32_t sender_id = front_bus->node_id_provider().next_id();
    forwarder_ = std::make_shared<const Forwarder>(Forwarder{std::move(front_bus), sender_id, std::move(name)});
}

Scheduler_input_pipe_node::~Scheduler_input_pipe_node() {
    std::lock_guard lock(sources_mutex_);
    source_connections_.clear();
}

const std::string& Scheduler_input_pipe_node::name() const { return forwarder_->name; }

std::uint32_t Scheduler_input_pipe_node::sender_id() const noexcept { return forwarder_->sender_id; }

// Input pipes have no consumers: the slot is dropped and an empty connection returned.
Connection Scheduler_input_pipe_node::connect_receiver(Output_slot) { return {}; }

bool Scheduler_input_pipe_node::connect_source(Source_signal& signal) {
    auto forwarder = forwarder_;
    Connection connection = signal.connect([forwarder](const std::shared_ptr<const cmp::Message>& message) {
        // The message only views forwarder->name; the captured pointer keeps that text alive
        // throughout the synchronous send.
        forwarder->front_bus->send(Message{message, forwarder->name}, forwarder->sender_id);
    });
    std::lock_guard lock(sources_mutex_);
    source_connections_.emplace_back(std::move(connection));
    return true;
}

void Scheduler_input_pipe_node::publish(const std::shared_ptr<const Scheduler_output>&) {}

} // namespace tavin::sch::bus::front
