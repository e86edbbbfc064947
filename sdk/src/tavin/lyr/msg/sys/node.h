#pragma once
// tavin::lyr::msg::sys::Node: the base of every node on a layer's system bus
// or router bus. A node has a text id, the bus it is registered on and its
// registration (its number on the bus and the connection of its receive
// handler). A node registered without an id is reached by number and by
// type only. The derived class, given first, supplies
//     void receive(const Message& message);
// where Message is the bus's message type.
//
// Deliveries on the system bus run on pool threads (a node of the immediate
// kind: in the sender's thread), several at once and possibly after the
// sender has moved on, so a delivery may still be on its way when the node
// goes. Every delivery therefore passes a gate: `detach`
// closes it, waiting for the deliveries inside the handler to finish, and no
// later delivery reaches the handler. A derived class calls `detach` first
// thing in its destructor, so no delivery runs on its half-destroyed
// members; the base destructor detaches again (a no-op then).
//
// Thread-safe: `reply` and `send_to` may be called from any thread.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "tavin/core/exception.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/util/bus/delivery.h"
#include "tavin/util/bus/message_bus.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::lyr::msg::sys {

namespace detail {

template <typename Bus>
struct Bus_traits;

template <typename M, typename T, typename E, typename P, typename S, typename Sch>
struct Bus_traits<util::bus::Message_bus<M, T, E, P, S, Sch>> {
    using Message = M;
    using Message_type = T;
    using Node_id_provider = P;
};

// Lets deliveries into a node's handler until it is closed; closing waits
// for the deliveries inside.
class Delivery_gate {
public:
    template <typename Handler>
    void pass(Handler&& handler) {
        std::shared_lock lock(mutex_);
        if (open_) handler();
    }

    void close() {
        std::unique_lock lock(mutex_);
        open_ = false;
    }

private:
    std::shared_mutex mutex_;
    bool open_ = true;
};

} // namespace detail

template <typename Derived, typename Bus>
class Node {
public:
    using Bus_ptr = std::shared_ptr<Bus>;
    using Bus_message = typename detail::Bus_traits<Bus>::Message;
    using Message_type = typename detail::Bus_traits<Bus>::Message_type;
    using Node_id = util::bus::Node_id;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& id() const noexcept { return id_; }
    const Bus_ptr& bus() const noexcept { return bus_; }
    // The node's number on its bus.
    Node_id node_id() const noexcept { return registration_.node_id(); }

    // Answers a message: an addressed message goes back to its node, any
    // other is dispatched by the type that extraction finds. An empty
    // pointer does nothing.
    void reply(const Message_ptr& message) const
        requires std::is_same_v<Bus_message, Message_ptr>
    {
        if (!message || !bus_) return;
        if (!message->broadcast) {
            bus_->send_to_node(message->node_id, message, node_id());
            return;
        }
        if (!message->message) return;
        Message_type_extractor::extract(*message);
        bus_->send(message, node_id());
    }

    // Sends a request to the node of that number, with this node as sender.
    // The message keeps `broadcast`, so the target's reply is dispatched by
    // type. False when no node has the number.
    bool send_to(Node_id target, const Bus_message& message) const {
        return bus_ && bus_->send_to_node(target, message, node_id());
    }

    // Wraps a slot for a signal outside the bus (a timer tick, a layer
    // event, a pipe) so that it passes the node's delivery gate: after
    // `detach` it is no longer called, and `detach` waits for calls inside.
    template <typename Slot>
    auto gated(Slot slot) const {
        std::weak_ptr<detail::Delivery_gate> gate = gate_;
        return [gate, slot = std::move(slot)](auto&&... arguments) {
            if (const auto open = gate.lock()) open->pass([&] { slot(arguments...); });
        };
    }

protected:
    Node() = default;
    ~Node() { detach(); }

    // Registers the node: keeps the id and the bus, adds a receiver node
    // of the given kind whose deliveries call the derived class's receive,
    // subscribes it to each type of the list in order and records the id
    // against its number in the bus's key provider (when the bus names its
    // nodes). A node whose receive is short and never blocks may take
    // util::bus::immediate_kind: its deliveries then run in the sender's
    // thread. An empty bus throws Invalid_pointer.
    void attach(std::string id, Bus_ptr bus, const std::vector<Message_type>& types,
                std::int32_t kind = util::bus::parallel_kind) {
        id_ = std::move(id);
        bus_ = check_pointer(std::move(bus));
        std::weak_ptr<detail::Delivery_gate> gate = gate_;
        Derived* self = static_cast<Derived*>(this);
        registration_ = bus_->add_receiver_node(
            [gate, self](const Bus_message& message) {
                if (const auto open = gate.lock()) open->pass([&] { self->receive(message); });
            },
            kind);
        if (!types.empty()) bus_->add_receiver(registration_.node_id(), types);
        // A node without an id is a receiver only: nothing names it.
        auto& provider = bus_->node_id_provider();
        if constexpr (requires { provider.record(id_, registration_.node_id()); })
            if (!id_.empty()) provider.record(id_, registration_.node_id());
    }


    // Ends the registration and waits for the deliveries running in the
    // handler; afterwards no delivery reaches it. Idempotent.
    void detach() {
        registration_ = util::bus::Receiver_node_handle();
        gate_->close();
    }

private:
    std::shared_ptr<detail::Delivery_gate> gate_ = std::make_shared<detail::Delivery_gate>();
    std::string id_;
    Bus_ptr bus_;
    util::bus::Receiver_node_handle registration_;
};

} // namespace tavin::lyr::msg::sys
