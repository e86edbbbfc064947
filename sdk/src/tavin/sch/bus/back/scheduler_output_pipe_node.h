#pragma once
// tavin::sch::bus::back::Scheduler_output_pipe_node: a scheduler output
// pipe. Its receiver node on the engine's back bus wraps each message into
// a Simple_scheduler_output holding (pipe name, message) and calls
// every outside consumer with it, in the delivering thread; a consumer that
// throws a standard exception does not keep the others from theirs. While
// the pipe has no consumer, messages end there.
//
// The node is serial (kind 1): on an executor its deliveries run one at a
// time, in the order they were sent. What reads an output pipe takes it as
// a stream (a network writer, a recorder, a presentation whose data path
// drops a message that meets another one in flight, a head that must stop
// after it moved): deliveries on several workers at once would reorder and
// lose its messages.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/core/exception.h"
#include "tavin/sch/base/simple_scheduler_output.h"
#include "tavin/sch/bus/back/message.h"
#include "tavin/sch/scheduler_pipe.h"
#include "tavin/util/bus/delivery.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::sch::bus::back {

template <typename Output_cache>
class Scheduler_output_pipe_node final : public Scheduler_pipe {
public:
    // Registers the node's receiver node on the back bus. A null output
    // cache throws Invalid_pointer.
    template <typename Back_bus>
    Scheduler_output_pipe_node(std::string name, std::shared_ptr<Output_cache> output_cache, Back_bus& back_bus)
        : state_(std::make_shared<State>(std::move(name))), output_cache_(check_pointer(std::move(output_cache))) {
        auto state = state_;
        receiver_node_ = back_bus.add_receiver_node(
            [state](const Message& message) {
                // No value is made for a pipe nobody consumes.
                if (state->signal.empty()) return;
                // Made from the last one released on this thread.
                state->signal(base::Simple_scheduler_output::make(state->name, message.message));
            },
            util::bus::serial_kind);
    }

    // Leaves the back bus, then drops every consumer.
    ~Scheduler_output_pipe_node() override {
        receiver_node_ = util::bus::Receiver_node_handle();
        state_->signal.disconnect_all_slots();
    }

    const std::string& name() const override { return state_->name; }
    std::int32_t type() const override { return Output; }
    Connection connect_receiver(Output_slot slot) override { return state_->signal.connect(std::move(slot)); }
    bool connect_source(Source_signal&) override { return false; }
    void publish(const std::shared_ptr<const Scheduler_output>& value) override { state_->signal(value); }

    // The id of the node's receiver node on the back bus.
    std::uint32_t receiver_id() const noexcept { return receiver_node_.node_id(); }

private:
    // Shared with the receiver slot, so a delivery already under way when
    // the node goes never reaches freed memory.
    struct State {
        explicit State(std::string pipe_name) : name(std::move(pipe_name)) {}
        const std::string name;
        Signal<void(const std::shared_ptr<const Scheduler_output>&)> signal;
    };

    std::shared_ptr<State> state_;
    std::shared_ptr<Output_cache> output_cache_;
    util::bus::Receiver_node_handle receiver_node_;
};

} // namespace tavin::sch::bus::back
