#pragma once
// The keys a message bus hands its scheduler with each delivery: the sending
// node, the receiving node and the receiving node's kind (0: deliveries may
// run in parallel, 1: at most one delivery to the node at a time). Only the
// executor scheduler reads them.

#include <cstdint>
#include <limits>

namespace tavin::util::bus {

// The sender id of a send that names no sender.
inline constexpr std::uint32_t no_sender = std::numeric_limits<std::uint32_t>::max();

struct Delivery_keys {
    std::uint32_t sender = no_sender;
    std::uint32_t receiver = 0;
    std::int32_t kind = 0;
};

} // namespace tavin::util::bus
