#pragma once
// tavin::cmp::Output_pipe_signals: the three signals of one output pipe of a
// component, emitted in this order for every output message:
//   1. input and output: (input message, output message, sender instance
//      id); the input is empty for an output made without one;
//   2. output and sender: (output message, sender instance id); the
//      scheduler engine connects here;
//   3. output: (output message).
// Slots run synchronously in the emitting thread; a slot that throws a
// standard exception does not stop the others.

#include <string>
#include <unordered_map>

#include "tavin/cmp/message.h"
#include "tavin/core/signal.h"

namespace tavin::cmp {

class Output_pipe_signals {
public:
    using Input_and_output_signal = Signal<void(const Message_ptr&, const Message_ptr&, const std::string&)>;
    using Output_and_sender_signal = Signal<void(const Message_ptr&, const std::string&)>;
    using Output_signal = Signal<void(const Message_ptr&)>;
    // One entry per output pipe id; built once, never changed afterwards.
    using Map = std::unordered_map<std::string, Output_pipe_signals>;

    Input_and_output_signal input_and_output;
    Output_and_sender_signal output_and_sender;
    Output_signal output;

    // Emits the three signals of the pipe in order. An id that is not in the
    // map throws std::out_of_range.
    static void emit(const Map& signals, const std::string& output_pipe_id, const Message_ptr& input,
                     const Message_ptr& output, const std::string& sender_instance_id);
};

} // namespace tavin::cmp
