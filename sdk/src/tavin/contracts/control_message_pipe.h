#pragma once
// The pipes of control messages ("control_pipe", "control_request_pipe",
// "control_pipe_v1", "control_request_v1_pipe") and the historian flow model
// of the presentation layer's "control_pipe", which replays the latest
// response and event of each type to a receiver that connects late.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/contracts/forward_historian_pipe_flow_model.h"
#include "tavin/contracts/pipe_implementation.h"
#include "tavin/contracts/shared_pipe.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/msg/controlmessages/v1/control_message_historian.h"

namespace tavin::contracts {

using Control_message_pipe = Pipe_implementation<Control_message_safe>;
using Shared_control_message_pipe = Shared_pipe<Control_message_pipe>;
using Control_message_historian_flow_model =
    Forward_historian_pipe_flow_model<Control_message_pipe, msg::controlmessages::v1::Control_message_historian>;

// A new control-message pipe with the flow model of the direction code
// (2 In, 4 Out, 6 Forward; none for another code).
std::shared_ptr<Control_message_pipe> make_control_message_pipe(std::string name, std::int32_t direction);

// A new Forward pipe that records into `historian` and replays its history
// to late receivers. The caller keeps the historian alive longer than the
// pipe.
std::shared_ptr<Control_message_pipe> make_control_message_historian_pipe(
    std::string name, msg::controlmessages::v1::Control_message_historian& historian);

extern template class Pipe_implementation<Control_message_safe>;
extern template class Shared_pipe<Control_message_pipe>;

} // namespace tavin::contracts
