#pragma once
// tavin::lyr::prs::Input_pipe_sink: a sink into an input pipe of the local
// scheduler engine. Each message delivered enters the pipe, and with it the
// pipeline, in the caller's thread, wrapped as a guarded base-type message
// whose source instance id is the message's SourceId. Destroying the sink
// disconnects it from the pipe.
//
// Thread-safe: takes no lock of its own beyond the message's read lock and
// the signal's.

#include <memory>
#include <string>

#include "tavin/lyr/sink.h"
#include "tavin/sch/scheduler_pipe.h"

namespace tavin::lyr {
class Scheduler_engine_access;
}

namespace tavin::lyr::prs {

class Input_pipe_sink final : public Sink {
public:
    Input_pipe_sink() = default;

    void deliver(const Base_type_safe& data) override;

    // What the input pipe is connected to.
    sch::Scheduler_pipe::Source_signal& signal() noexcept { return signal_; }

private:
    sch::Scheduler_pipe::Source_signal signal_;
};

// A sink into the input pipe of that name of the local engine; empty, with
// a Warning (or an Error when the pipe refused it) starting with the owner's
// name, when the engine is gone, has no such pipe, or it is an output pipe.
std::shared_ptr<Input_pipe_sink> make_input_pipe_sink(const std::string& owner_name,
                                                      const std::weak_ptr<Scheduler_engine_access>& engine_access,
                                                      const std::string& pipe_name);

} // namespace tavin::lyr::prs
