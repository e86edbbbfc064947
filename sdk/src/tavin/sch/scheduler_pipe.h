#pragma once
// tavin::sch::Scheduler_pipe: a pipe vertex of a scheduler engine's graph,
// where the engine meets the outside world. An input pipe takes the
// messages of outside producers (connect_source); an output pipe hands the
// engine's output to outside consumers (connect_receiver) as
// Scheduler_output values.
//
// Thread-safe: producers, consumers and the engine may call from any
// thread. Receivers run in the thread that delivers the message.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/core/signal.h"

namespace tavin::cmp {
class Message;
}

namespace tavin::sch {

class Scheduler_output;

class Scheduler_pipe {
public:
    enum Type : std::int32_t {
        Input = 0,
        Output = 1,
    };

    // What an outside producer emits into an input pipe.
    using Source_signal = Signal<void(const std::shared_ptr<const cmp::Message>&)>;
    // What an outside consumer of an output pipe is called with.
    using Output_slot = Slot<const std::shared_ptr<const Scheduler_output>&>;

    virtual ~Scheduler_pipe() = default;

    // The pipe's name (its definition's Name).
    virtual const std::string& name() const = 0;
    virtual std::int32_t type() const = 0;
    // Output pipes: connects the consumer and returns the connection. Input
    // pipes: connects nothing and returns an empty connection.
    virtual Connection connect_receiver(Output_slot slot) = 0;
    // Input pipes: feeds every message the signal emits into the engine
    // until the pipe is destroyed; true. Output pipes: false, nothing done.
    virtual bool connect_source(Source_signal& signal) = 0;
    // Output pipes: calls every connected consumer with the value. Input
    // pipes: nothing.
    virtual void publish(const std::shared_ptr<const Scheduler_output>& value) = 0;
};

} // namespace tavin::sch
