/*
 * Writes a message as JSON and then its event count, holding one reader across both so the two
 * lines describe the same state.
 */
#include "tavin/lyr/msg/sys/upstream_printer.h"

#include <ostream>
#include <string>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/json.h"

namespace tavin::lyr::msg::sys {

void print_upstream(std::ostream& out, const Control_message_safe& message) {
    if (!message) return;
    auto reader = message->read();
    out << pb::to_json_string(*reader) << std::endl;
    out << reader->events_size() << std::endl;
}

} // namespace tavin::lyr::msg::sys
