#pragma once
// tavin::sch::bus::back::Component_input_pipe_node: the receiving end of
// one connected input pipe of a component on an engine's back bus, shared
// by every connection into that pipe. Each back-bus message it receives is
// handed to the component's process with the input pipe id and the
// sender's instance id; the component decides by its state and processing
// mode whether and how it processes.
//
// Its receiver node is of kind 1 (one delivery at a time) unless the
// component processes concurrently, then of kind 0. The node's id is
// recorded in the bus's key provider under (instance id, pipe id).
//
// The slot holds what it needs by shared pointer: an executor task may
// still run a delivery after the graph has dropped the node, until the bus
// joins its workers.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/cmp/component.h"
#include "tavin/cmp/processing_mode.h"
#include "tavin/core/exception.h"
#include "tavin/sch/bus/back/message.h"
#include "tavin/sch/instance_id_and_pipe_id.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::sch::bus::back {

template <typename Back_bus>
class Component_input_pipe_node {
public:
    // Registers the receiver node on the bus and records its key. A null
    // component throws Invalid_pointer; a pipe id the component has no
    // input pipe for throws std::out_of_range; a key already recorded
    // throws First_already_present.
    Component_input_pipe_node(std::shared_ptr<cmp::Component> component, const std::string& instance_id,
                              const std::string& pipe_id, Back_bus& back_bus)
        : state_(std::make_shared<const State>(State{check_pointer(std::move(component)), pipe_id})) {
        const auto& info = state_->component->get_component_info();
        info.input_pipes().at(pipe_id);
        const std::int32_t kind = info.processing_mode() == cmp::Processing_mode::Concurrent ? 0 : 1;
        std::shared_ptr<const State> state = state_;
        receiver_node_ = back_bus.add_receiver_node(
            [state](const Message& message) {
                state->component->process(state->pipe_id, message.message, message.sender_instance_id);
            },
            kind);
        back_bus.node_id_provider().record(Instance_id_and_pipe_id{instance_id, pipe_id}, receiver_node_.node_id());
    }

    Component_input_pipe_node(const Component_input_pipe_node&) = delete;
    Component_input_pipe_node& operator=(const Component_input_pipe_node&) = delete;

    const std::shared_ptr<cmp::Component>& component() const noexcept { return state_->component; }
    const std::string& pipe_id() const noexcept { return state_->pipe_id; }
    // The id of the receiver node on the back bus.
    std::uint32_t receiver_id() const noexcept { return receiver_node_.node_id(); }

private:
    struct State {
        std::shared_ptr<cmp::Component> component;
        std::string pipe_id;
    };

    std::shared_ptr<const State> state_;
    // Leaves the bus when the node goes.
    util::bus::Receiver_node_handle receiver_node_;
};

} // namespace tavin::sch::bus::back
