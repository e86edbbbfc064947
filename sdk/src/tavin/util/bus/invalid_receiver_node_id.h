#pragma once
// tavin::util::bus::Invalid_receiver_node_id: a subscription named a node id
// that no receiver node of the bus has.

#include <cstdint>

#include "tavin/core/exception.h"

namespace tavin::util::bus {

class Invalid_receiver_node_id : public Exception {
public:
    explicit Invalid_receiver_node_id(std::uint32_t node_id);
};

} // namespace tavin::util::bus
