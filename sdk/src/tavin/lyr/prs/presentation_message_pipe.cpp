/*
 * Compiles the presentation message pipe's two templates once for the whole program, matching the
 * header's extern declarations, and makes named pipes for a direction code.
 */
#include "tavin/lyr/prs/presentation_message_pipe.h"

#include <utility>

namespace tavin::contracts {
template class Pipe_implementation<lyr::prs::Message_ptr>;
template class Shared_pipe<lyr::prs::Presentation_message_pipe>;
} // namespace tavin::contracts

namespace tavin::lyr::prs {

std::shared_ptr<Presentation_message_pipe> make_presentation_message_pipe(std::string name, std::int32_t direction) {
    return std::make_shared<Presentation_message_pipe>(std::move(name), direction);
}

} // namespace tavin::lyr::prs
