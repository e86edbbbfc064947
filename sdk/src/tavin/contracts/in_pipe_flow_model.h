#pragma once
// tavin::contracts::In_pipe_flow_model (direction 2): the receiving end. It
// keeps the owner's receive function and calls it with every message that
// arrives from the pipes it is connected to. It gives nothing out.

#include <functional>
#include <memory>
#include <mutex>

#include "tavin/contracts/pipe_flow_model.h"
#include "tavin/core/published.h"

namespace tavin::contracts {

template <typename Implementation>
class In_pipe_flow_model final : public Pipe_flow_model<Implementation> {
public:
    using Base = Pipe_flow_model<Implementation>;
    using typename Base::Message;
    using typename Base::Slot;
    using Receive_function = typename Slot::Function;

    Connection connect_receiver(Slot) override { return {}; }

    Connection connect_from(Implementation& source) override {
        return this->connect_tracked_from(source, [this](const Message& message) { forward(message); });
    }

    // Calls the receive function in the caller's thread; without one it
    // throws std::bad_function_call.
    void forward(const Message& message) override {
        const auto receive = receive_.take();
        if (!receive) throw std::bad_function_call();
        (*receive)(message);
    }

    void send(const Message&) override {}

    // Replaces the receive function (tracked objects of the slot are not
    // kept). May be called while messages arrive: a delivery uses either the
    // old or the new function.
    bool set_receiver(Slot slot) override {
        typename Published<Receive_function>::Retired old;  // released after the lock
        std::lock_guard lock(set_mutex_);
        old = receive_.publish(std::move(slot.function()));
        return true;
    }

    std::int32_t direction() const override { return in_direction; }

private:
    std::mutex set_mutex_;  // serialises the replacements of receive_
    Published<Receive_function> receive_;
};

} // namespace tavin::contracts
