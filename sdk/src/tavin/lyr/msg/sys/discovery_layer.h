#pragma once
// tavin::lyr::msg::sys::Discovery_layer: how the application finds the
// systems of its local network. Its blocking run broadcasts a
// DISCOVER_SYSTEMS request to UDP ports 5555 and then 4444 at once and
// every cycle (60 waits of 0.5 s), announcing its discovery address
// ("discoverer-url", default "tcp://*:5556"); a PULL server bound there
// passes the DISCOVERED_SYSTEM events that systems push back into its pipe
// "control_pipe" (container "Discovery_layer"), so they reach the
// application like the control messages of a connected system.
//
// Only messages holding nothing but DISCOVERED_SYSTEM events pass: one with
// a request, a response or any other event is dropped with a Warning (at
// most once per minute), so no peer injects control messages into the
// application. The PULL server takes answers up to 1 MiB.
//
// Pause stops the broadcasts from the next cycle on, resume brings them
// back; the PULL server keeps forwarding meanwhile. Stop ends the run
// within one wait; a stop that comes before the run began is honoured (the
// run returns at once); a later run broadcasts again and clears a pause.
// Each change emits its Layer_event (Start, Stop, Pause, Resume) in the
// thread that made it, outside any lock.
//
// Thread-safe: run on its own thread, the PULL server's loop on another,
// pause, resume and stop from any thread. The Discoverers are used only by
// the run.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/core/signal.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/pipe_container.h"

namespace tavin::run {
class Runnable;
}
namespace tavin::net::discover {
class Discoverer;
}

namespace tavin::lyr::msg::sys {

// The broadcast cadence: `waits` waits of `wait` between broadcasts.
struct Discovery_cycle {
    int waits = 60;
    std::chrono::milliseconds wait{500};
};

class Discovery_layer {
public:
    using Cycle = Discovery_cycle;
    using Layer_event_signal = Signal<void(pimpl::Layer_event)>;

    // Takes "discoverer-url" from the program's options when given, logs
    // the address at Debug and makes both Discoverers announce it.
    explicit Discovery_layer(Cycle cycle = {});
    // Stops (emits Stop).
    ~Discovery_layer();

    Discovery_layer(const Discovery_layer&) = delete;
    Discovery_layer& operator=(const Discovery_layer&) = delete;

    // The PULL server's runnable (blocking), bound at the address; made
    // once per call. Its loop keeps running until the runnable is stopped.
    std::vector<std::shared_ptr<run::Runnable>> get_runnables();

    // The broadcast loop; returns after stop().
    void run();
    void stop();
    void pause();
    void resume();

    bool running() const;
    bool paused() const;

    const std::string& address() const noexcept { return address_; }
    Pipe_container& get_pipe_container() noexcept { return container_; }
    const std::shared_ptr<contracts::Control_message_pipe>& control_pipe() const noexcept { return control_pipe_; }
    Layer_event_signal& layer_events() noexcept { return layer_events_; }

    // What the PULL server passes on: the message when it holds only
    // DISCOVERED_SYSTEM events, else nothing. Called on the server's loop.
    void forward(const Control_message_safe& message);

private:
    bool wait_while_running();

    const Cycle cycle_;
    std::string address_;
    mutable std::mutex state_mutex_;  // guards running_, paused_, stop_pending_
    std::condition_variable state_changed_;
    bool running_ = false;
    bool paused_ = false;
    bool stop_pending_ = false;
    Layer_event_signal layer_events_;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe_;
    Pipe_container container_{"Discovery_layer"};
    std::shared_ptr<net::discover::Discoverer> discoverer_4444_;
    std::shared_ptr<net::discover::Discoverer> discoverer_5555_;
    std::mutex drop_mutex_;  // guards drop_limiter_
    log::Rate_limiter drop_limiter_;
};

} // namespace tavin::lyr::msg::sys
