#pragma once
// tavin::util::bus::Receiver_node_handle: what registering a receiver node
// on a message bus gives back: the node's id and the connection of the
// receiver to the node's signal. Destroying (or move-assigning over) the
// handle is how a receiver leaves; the node, its id and its subscriptions
// stay in the bus.

#include <cstdint>
#include <utility>

#include "tavin/core/signal.h"

namespace tavin::util::bus {

using Node_id = std::uint32_t;

class Receiver_node_handle {
public:
    Receiver_node_handle() = default;
    Receiver_node_handle(Connection connection, Node_id node_id)
        : connection_(std::move(connection)), node_id_(node_id) {}
    Receiver_node_handle(Receiver_node_handle&&) noexcept = default;
    // Disconnects the connection held before taking the other's.
    Receiver_node_handle& operator=(Receiver_node_handle&&) noexcept = default;
    Receiver_node_handle(const Receiver_node_handle&) = delete;
    Receiver_node_handle& operator=(const Receiver_node_handle&) = delete;

    Node_id node_id() const noexcept { return node_id_; }
    bool connected() const noexcept { return connection_.connected(); }

private:
    Scoped_connection connection_;
    Node_id node_id_ = 0;
};

} // namespace tavin::util::bus
