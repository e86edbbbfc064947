#pragma once
// The keys a message bus hands its scheduler with each delivery: the sending
// node, the receiving node and the receiving node's kind. The executor
// scheduler reads all three; every scheduler honours the immediate kind.

#include <cstdint>
#include <limits>

namespace tavin::util::bus {

// Receiver kinds.
// Deliveries may run in parallel.
inline constexpr std::int32_t parallel_kind = 0;
// At most one delivery to the node at a time (executor scheduler).
inline constexpr std::int32_t serial_kind = 1;
// The delivery runs in the sender's thread before the send returns, whatever
// the scheduler: no thread hop and no wake-up. Only for handlers that are
// short and never block, since they run in whichever thread sends to them
// (a pool thread, a server loop). As with the synchronous scheduler, a
// std::exception stays in the signal and any other reaches the sender.
inline constexpr std::int32_t immediate_kind = 2;

// The sender id of a send that names no sender.
inline constexpr std::uint32_t no_sender = std::numeric_limits<std::uint32_t>::max();

struct Delivery_keys {
    std::uint32_t sender = no_sender;
    std::uint32_t receiver = 0;
    std::int32_t kind = 0;
};

} // namespace tavin::util::bus
