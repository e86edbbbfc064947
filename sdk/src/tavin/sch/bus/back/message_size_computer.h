#pragma once
// tavin::sch::bus::back::Message_size_computer: the size of a back-bus
// message for connection statistics: the statistics size of the component
// message it carries (0 for none).

#include <cstdint>

#include "tavin/cmp/message.h"
#include "tavin/sch/bus/back/message.h"

namespace tavin::sch::bus::back {

struct Message_size_computer {
    std::uint64_t operator()(const Message& message) const {
        return message.message ? message.message->statistics_size() : 0;
    }
};

} // namespace tavin::sch::bus::back
