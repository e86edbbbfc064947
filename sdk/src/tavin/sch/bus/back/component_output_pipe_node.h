#pragma once
// tavin::sch::bus::back::Component_output_pipe_node: the sending end of one
// connected output pipe of a component on an engine's back bus. Every
// message the component emits on that pipe is handed, in the emitting
// thread, to each receiver id of the node's list in list order by the bus's
// keyed delivery under the node's own sender id: the statistics policy
// counts it, the scheduler runs it (inline, or as an executor task that is
// lost when 10 of the node's deliveries are already waiting). A receiver
// id the bus does not hold is skipped; a connection listed twice is
// delivered twice. Receivers are looked up on the bus when they are added,
// so an emission takes no bus lock, and the message is measured once for
// the statistics however many receivers it has.
//
// The node takes its sender id from the key provider's counter and records
// it under (instance id, output pipe id).
//
// Lifetime: the slot reaches the bus through a weak pointer, taken once per
// emission; an emission after the bus has gone (a component outliving its
// engine) is dropped. A delivery thread may thus hold the bus while the
// engine lets go of it; the engine stops its executor first, so that no
// worker of the bus is ever the one to destroy it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/component.h"
#include "tavin/core/exception.h"
#include "tavin/sch/bus/back/message.h"
#include "tavin/sch/instance_id_and_pipe_id.h"

namespace tavin::sch::bus::back {

template <typename Back_bus, typename Output_cache>
class Component_output_pipe_node {
public:
    // Takes a sender id, records it under the key and connects to the
    // component's output signal of the pipe. Null pointers throw
    // Invalid_pointer; a pipe id the component has no output pipe for
    // throws std::out_of_range; a key already recorded throws
    // First_already_present.
    Component_output_pipe_node(Instance_id_and_pipe_id key, const std::shared_ptr<cmp::Component>& component,
                               std::shared_ptr<Output_cache> output_cache, std::shared_ptr<Back_bus> back_bus)
        : key_(std::move(key)), output_cache_(check_pointer(std::move(output_cache))),
          back_bus_(check_pointer(std::move(back_bus))), state_(std::make_shared<State>()) {
        check_pointer(component);
        auto& provider = back_bus_->node_id_provider();
        state_->back_bus = back_bus_;
        state_->sender_id = provider.next_id();
        std::shared_ptr<const State> state = state_;
        output_connection_ = component->connect_output_pipe(
            key_.pipe_id, [state](const cmp::Message_ptr& message, const std::string& sender_instance_id) {
                if (state->targets.empty()) return;
                const auto bus = state->back_bus.lock();
                if (!bus) return;
                bus->send_keyed(state->sender_id, state->targets, Message{message, sender_instance_id});
            });
        provider.record(key_, state_->sender_id);
    }

    Component_output_pipe_node(const Component_output_pipe_node&) = delete;
    Component_output_pipe_node& operator=(const Component_output_pipe_node&) = delete;

    // Appends a receiver id. Only while the graph is built, before the
    // component can emit.
    void add_receiver(std::uint32_t receiver_id) {
        state_->receivers.push_back(receiver_id);
        state_->targets.push_back(back_bus_->keyed_receiver(state_->sender_id, receiver_id));
    }

    const Instance_id_and_pipe_id& key() const noexcept { return key_; }
    std::uint32_t sender_id() const noexcept { return state_->sender_id; }
    const std::vector<std::uint32_t>& receivers() const noexcept { return state_->receivers; }

private:
    struct State {
        std::weak_ptr<Back_bus> back_bus;
        std::uint32_t sender_id = 0;
        std::vector<std::uint32_t> receivers;
        std::vector<typename Back_bus::Keyed_receiver> targets;  // the receivers, looked up
    };

    Instance_id_and_pipe_id key_;
    std::shared_ptr<Output_cache> output_cache_;
    std::shared_ptr<Back_bus> back_bus_;
    std::shared_ptr<State> state_;
    // Disconnected from the component when the node goes.
    Scoped_connection output_connection_;
};

} // namespace tavin::sch::bus::back
