/*
 * Lets only real answers up a layer's pipe, testing the cheap is_response flag before taking the
 * control message's read lock.
 */
#include "tavin/lyr/msg/sys/layer_state.h"

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::sys {

void Layer_state::pass_answer(const Message_ptr& message, contracts::Control_message_pipe& pipe) const {
    if (!running() || !message || !message->message || !message->is_response) return;
    if (!message->message->read()->has_response()) return;
    pipe.flow_model()->send(message->message);
}

} // namespace tavin::lyr::msg::sys
