#pragma once
// tavin::lyr::msg::sys::Layer_state: what a system layer keeps to run its
// nodes: the running flag, read for every request and answer that crosses
// the layer, and the layer events its nodes follow (Start, Stop, Reset).
//
// Thread-safe. Events are emitted in the calling thread, with no lock held.

#include <atomic>
#include <utility>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/signal.h"
#include "tavin/lyr/msg/sys/message.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"

namespace tavin::lyr::msg::sys {

class Layer_state {
public:
    using Layer_event_signal = Signal<void(pimpl::Layer_event)>;

    bool running() const noexcept { return running_.load(std::memory_order_acquire); }
    Layer_event_signal& layer_events() noexcept { return layer_events_; }

    // Running, then Start.
    void run() {
        running_.store(true, std::memory_order_release);
        layer_events_(pimpl::Layer_event::Start);
    }
    // Not running; `before_stop` (what the layer still says on its way
    // out), then Stop.
    template <typename Before_stop>
    void stop(Before_stop&& before_stop) {
        running_.store(false, std::memory_order_release);
        std::forward<Before_stop>(before_stop)();
        layer_events_(pimpl::Layer_event::Stop);
    }
    void stop() {
        stop([] {});
    }
    void reset() { layer_events_(pimpl::Layer_event::Reset); }

    // Sends an answer up `pipe` while running; drops anything else (no
    // control message, a request, an answer without a response).
    void pass_answer(const Message_ptr& message, contracts::Control_message_pipe& pipe) const;

private:
    std::atomic<bool> running_{false};
    Layer_event_signal layer_events_;
};

} // namespace tavin::lyr::msg::sys
