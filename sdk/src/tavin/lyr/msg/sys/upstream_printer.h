#pragma once
// Printing of the control messages that leave a layer (switched on by the
// layer's "show-upstream" option): the JSON line of the message, then the
// number of its events on a line of its own; each line is flushed.

#include <iosfwd>

#include "tavin/core/control_message_safe.h"

namespace tavin::lyr::msg::sys {

// Writes the two lines for the message under its shared lock. When the
// conversion fails the JSON line is empty (the conversion has printed its
// error). An empty message prints nothing.
void print_upstream(std::ostream& out, const Control_message_safe& message);

} // namespace tavin::lyr::msg::sys
