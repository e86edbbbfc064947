#pragma once
// tavin::sch::bus::front::Scheduler_input_pipe_node: a scheduler input
// pipe. Every message an outside producer emits on a connected source
// signal is sent on the engine's front bus, in the producer's thread, as a
// front message naming this pipe, under the node's own sender id.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/sch/bus/front/front_bus.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::sch::bus::front {

class Scheduler_input_pipe_node final : public Scheduler_pipe {
public:
    // Shares the front bus and takes a sender id from its counter. A null
    // bus throws Invalid_pointer.
    Scheduler_input_pipe_node(std::shared_ptr<Front_bus> front_bus, std::string name);
    // Disconnects every source.
    ~Scheduler_input_pipe_node() override;

    const std::string& name() const override;
    std::int32_t type() const override { return Input; }
    Connection connect_receiver(Output_slot slot) override;
    bool connect_source(Source_signal& signal) override;
    void publish(const std::shared_ptr<const Scheduler_output>& value) override;

    std::uint32_t sender_id() const noexcept;

private:
    // What a source's slot needs; shared with the slots, so an emission
    // already under way when the node goes never reaches freed memory.
    struct Forwarder {
        std::shared_ptr<Front_bus> front_bus;
        std::uint32_t sender_id;
        std::string name;
    };

    std::shared_ptr<const Forwarder> forwarder_;
    std::mutex sources_mutex_;  // guards source_connections_
    std::vector<Scoped_connection> source_connections_;
};

} // namespace tavin::sch::bus::front
