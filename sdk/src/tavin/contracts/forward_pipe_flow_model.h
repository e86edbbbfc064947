#pragma once
// tavin::contracts::Forward_pipe_flow_model (direction 6): a pipe that both
// receives and gives out. Its signal holds the owner's receiver in group 0
// and the downstream receivers in group 1, so a message arriving from
// upstream reaches the owner first, then the downstream pipes. The owner's
// own send skips the owner's receiver for that one message. A downstream
// Forward pipe is reached through its chained signal, so delivery along a
// chain of pipes is depth first.

#include <atomic>

#include "tavin/contracts/pipe_flow_model.h"

namespace tavin::contracts {

template <typename Implementation>
class Forward_pipe_flow_model final : public Pipe_flow_model<Implementation> {
public:
    using Base = Pipe_flow_model<Implementation>;
    using typename Base::Message;
    using typename Base::Slot;

    Connection connect_receiver(Slot slot) override { return signal_.connect(downstream_group, std::move(slot)); }

    // The signal is a member: tracking the model keeps both alive.
    Connection connect_from(Implementation& source) override {
        return this->connect_tracked_from(source, [this](const Message& message) { signal_(message); });
    }

    void forward(const Message& message) override { signal_(message); }

    void send(const Message& message) override {
        signal_.emit_excluding(owner_id_.load(std::memory_order_acquire), message);
    }

    bool set_receiver(Slot slot) override {
        Scoped_connection connection = signal_.connect(owner_group, std::move(slot));
        owner_id_.store(connection.id(), std::memory_order_release);
        owner_connection_ = std::move(connection);  // disconnects the previous receiver
        return true;
    }

    std::int32_t direction() const override { return forward_direction; }

private:
    static constexpr int owner_group = 0;
    static constexpr int downstream_group = 1;

    Signal<void(const Message&)> signal_;
    Scoped_connection owner_connection_;
    // Read by concurrent sends, so kept apart from the connection handle.
    std::atomic<const void*> owner_id_{nullptr};
};

} // namespace tavin::contracts
