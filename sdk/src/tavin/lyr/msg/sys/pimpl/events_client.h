#pragma once
// tavin::lyr::msg::sys::pimpl::Events_client: a client layer's
// subscription to the event stream of its system: a ZeroMQ SUB server on
// the system's events address (the control port plus one). While the
// layer runs (between Start or Resume and the next Reset, Stop or Pause)
// every message received goes up the layer's "control_pipe" and then, as a
// bus message, to each node of the forward list; otherwise it is dropped.
//
// The SUB server is a blocking runnable of the layer, run and stopped with
// its other runnables. Without an events address (a "com://" system) it
// idles until stopped.
//
// Thread-safe. Messages arrive on the SUB server's loop thread, one at a
// time; nothing is locked while they are passed on.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/ext/zmq/simple_processor.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/msg/zmq/safe_transcoder.h"

namespace tavin::run {
class Runnable;
}

namespace tavin::lyr::msg::sys::pimpl {

class Events_client : public Node<Events_client, System_bus> {
public:
    using Processor = ext::zmq::Simple_processor<Control_message_safe>;
    using Sub_server =
        ext::zmq::Zmq_server<Control_message_safe, Processor, tavin::msg::zmq::Safe_transcoder<Control_message_safe>>;

    Events_client();
    ~Events_client();

    // The events address of a system at that control URL: the port plus
    // one; empty for a "com://" URL or one without a usable port.
    static std::string events_url_of(const std::string& control_url);

    // Registers the node, without a name or type, keeps the output pipe and
    // makes the SUB server on the events address of the URL (poll 1000 ms,
    // never re-created for idleness). Returns the server's runnable.
    std::shared_ptr<run::Runnable> set_up(std::shared_ptr<System_bus> bus, const std::string& control_url,
                                          std::shared_ptr<contracts::Control_message_pipe> output);

    // The SUB server's processor.
    void on_event(const Control_message_safe& message);
    void on_layer_event(Layer_event event);
    // The events address of the URL becomes the server's endpoint for its
    // next run.
    void set_events_url(const std::string& control_url);
    // Every later event also goes to that bus node.
    void add_forward(util::bus::Node_id node);

    // Bus messages addressed to this node are ignored.
    void receive(const Message_ptr&) {}

    const std::shared_ptr<Sub_server>& server() const noexcept { return server_; }
    bool running() const noexcept { return running_.load(std::memory_order_acquire); }
    std::vector<util::bus::Node_id> forwards() const;

private:
    std::atomic<bool> running_{false};
    std::shared_ptr<contracts::Control_message_pipe> output_;
    std::shared_ptr<Sub_server> server_;
    mutable std::mutex forward_mutex_;  // guards forwards_
    std::vector<util::bus::Node_id> forwards_;
};

} // namespace tavin::lyr::msg::sys::pimpl
