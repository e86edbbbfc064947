#pragma once
// tavin::sch::bus::back::Message_size_computer: the size of a back-bus
// message for connection statistics: the size of the component message it
// carries (tavin::cmp::msg::get_message_size).

#include <cstdint>

#include "tavin/cmp/msg/get_message_size.h"
#include "tavin/sch/bus/back/message.h"

namespace tavin::sch::bus::back {

struct Message_size_computer {
    std::uint64_t operator()(const Message& message) const { return cmp::msg::get_message_size(message.message); }
};

} // namespace tavin::sch::bus::back
