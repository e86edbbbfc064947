#pragma once
// tavin::contracts::Pipe_flow_model: how a pipe moves messages: what its
// owner's send does, where messages arriving from upstream go, and which
// connections it can take part in. The models are In, Out, Forward and
// Forward with a history (in_pipe_flow_model.h and the neighbouring
// headers). A model is always owned by a shared pointer (connections track
// its lifetime).

#include <cstdint>
#include <memory>

#include "tavin/contracts/pipe.h"
#include "tavin/core/signal.h"

namespace tavin::contracts {

template <typename Implementation>
class Pipe_flow_model : public std::enable_shared_from_this<Pipe_flow_model<Implementation>> {
public:
    using Message = typename Implementation::Message;
    using Slot = tavin::Slot<const Message&>;

    virtual ~Pipe_flow_model() = default;

    // Attaches a receiver that gets what this pipe gives out; an empty
    // connection when the pipe gives nothing out.
    virtual Connection connect_receiver(Slot slot) = 0;
    // Makes this model receive from `source`; an empty connection when the
    // source gives nothing out or this model takes nothing in.
    virtual Connection connect_from(Implementation& source) = 0;
    // A message arriving from an upstream pipe.
    virtual void forward(const Message& message) = 0;
    // A message sent by the pipe's owner.
    virtual void send(const Message& message) = 0;
    // Installs the owner's receiver, replacing the previous one. False when
    // the model has no receiver of its own (Out).
    virtual bool set_receiver(Slot slot) = 0;
    virtual std::int32_t direction() const = 0;

protected:
    Pipe_flow_model() = default;

    // True when `source` has a model that gives messages out.
    static bool is_source(const Implementation& source) {
        const auto& model = source.flow_model();
        return model && (model->direction() & output_bit) != 0;
    }

    // Makes `source` deliver what it gives out to `deliver`, for as long as
    // this model lives (the slot tracks it); an empty connection when the
    // source gives nothing out.
    template <typename Deliver>
    Connection connect_tracked_from(Implementation& source, Deliver deliver) {
        if (!is_source(source)) return {};
        Slot slot(std::move(deliver));
        slot.track(this->weak_from_this());
        return source.flow_model()->connect_receiver(std::move(slot));
    }
};

} // namespace tavin::contracts
