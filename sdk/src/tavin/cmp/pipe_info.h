#pragma once
// Description of one pipe of a component: the message types it accepts or
// emits, and what the user sees of it.

#include "tavin/cmp/message_type_set.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

struct Pipe_info {
    Pipe_info(Message_type_set message_types, Text display_name, Text description)
        : message_types(std::move(message_types)),
          display_name(std::move(display_name)),
          description(std::move(description)) {}

    Message_type_set message_types;
    Text display_name;
    Text description;
};

} // namespace tavin::cmp
