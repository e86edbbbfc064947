#pragma once
// tavin::contracts::Out_pipe_flow_model (direction 4): the giving end. The
// owner's send is emitted to every connected receiver in connection order;
// it receives from nobody and has no receiver of its own.

#include "tavin/contracts/pipe_flow_model.h"

namespace tavin::contracts {

template <typename Implementation>
class Out_pipe_flow_model final : public Pipe_flow_model<Implementation> {
public:
    using Base = Pipe_flow_model<Implementation>;
    using typename Base::Message;
    using typename Base::Slot;

    Connection connect_receiver(Slot slot) override { return signal_.connect(std::move(slot)); }
    Connection connect_from(Implementation&) override { return {}; }
    void forward(const Message&) override {}
    void send(const Message& message) override { signal_(message); }
    bool set_receiver(Slot) override { return false; }
    std::int32_t direction() const override { return out_direction; }

private:
    Signal<void(const Message&)> signal_;
};

} // namespace tavin::contracts
