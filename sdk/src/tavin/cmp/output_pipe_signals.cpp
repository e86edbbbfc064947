/*
 * Looks the pipe up once, before a slot runs, so an unknown id throws with nothing emitted; the
 * signals then fire one after another.
 */
#include "tavin/cmp/output_pipe_signals.h"

namespace tavin::cmp {

void Output_pipe_signals::emit(const Map& signals, const std::string& output_pipe_id, const Message_ptr& input,
                               const Message_ptr& output, const std::string& sender_instance_id) {
    const auto& pipe = signals.at(output_pipe_id);
    pipe.input_and_output(input, output, sender_instance_id);
    pipe.output_and_sender(output, sender_instance_id);
    pipe.output(output);
}

} // namespace tavin::cmp
