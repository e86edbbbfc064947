/*
 * Compiles the control-message pipe templates once and builds pipes either from a direction code
 * or around a historian.
 */
#include "tavin/contracts/control_message_pipe.h"

#include <utility>

namespace tavin::contracts {

// Pairs with the extern template declarations in the header, which stop including files from
// instantiating these classes themselves.
template class Pipe_implementation<Control_message_safe>;
template class Shared_pipe<Control_message_pipe>;

std::shared_ptr<Control_message_pipe> make_control_message_pipe(std::string name, std::int32_t direction) {
    return std::make_shared<Control_message_pipe>(std::move(name), direction);
}

std::shared_ptr<Control_message_pipe> make_control_message_historian_pipe(
    std::string name, msg::controlmessages::v1::Control_message_historian& historian) {
    return std::make_shared<Control_message_pipe>(std::move(name),
                                                  std::make_shared<Control_message_historian_flow_model>(historian));
}

} // namespace tavin::contracts
