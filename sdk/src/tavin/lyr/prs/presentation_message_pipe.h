#pragma once
// The pipes of presentation messages ("prs_message_pipe"), which carry
// playback commands and playback state between the application and the
// presentation layer.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/contracts/pipe_implementation.h"
#include "tavin/contracts/shared_pipe.h"
#include "tavin/lyr/prs/message.h"

namespace tavin::lyr::prs {

using Presentation_message_pipe = contracts::Pipe_implementation<Message_ptr>;
using Shared_presentation_message_pipe = contracts::Shared_pipe<Presentation_message_pipe>;

// A new presentation-message pipe with the flow model of the direction code
// (2 In, 4 Out, 6 Forward; none for another code).
std::shared_ptr<Presentation_message_pipe> make_presentation_message_pipe(std::string name, std::int32_t direction);

} // namespace tavin::lyr::prs

namespace tavin::contracts {
extern template class Pipe_implementation<lyr::prs::Message_ptr>;
extern template class Shared_pipe<lyr::prs::Presentation_message_pipe>;
} // namespace tavin::contracts
