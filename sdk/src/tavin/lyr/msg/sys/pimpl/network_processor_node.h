#pragma once
// tavin::lyr::msg::sys::pimpl::Network_processor_node: the request
// processor between the server's REP socket and the layer's system bus. It
// turns the asynchronous bus into one blocking call per request: the
// request goes over the processor's router bus to its bridge, which puts it
// on the system bus, and the answer (the same holder, now holding the
// response) comes back the same way. One request passes at a time; each
// waits for the timeout of its type, after which the request itself is
// returned. Answers are matched by the identity of the holder, never by
// the protocol's request Id, so the late answer of a request that timed out
// never completes a later one.
//
// Made by the server node set, attached to its router bus, bridged, and
// then given the bridge's number (`set_target`). Until then `process`
// returns every request at once.
//
// Thread-safe. `process` blocks its caller (the REP loop) for up to the
// timeout; answers arrive on pool threads.

#include <atomic>
#include <memory>

#include "tavin/core/control_message_safe.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::lyr::msg::sys::pimpl {

class Network_processor_node {
public:
    // Timeouts by request type (the defaults, or shorter ones for tests).
    explicit Network_processor_node(Request_timeouts timeouts = Request_timeouts::defaults());
    ~Network_processor_node();
    Network_processor_node(const Network_processor_node&) = delete;
    Network_processor_node& operator=(const Network_processor_node&) = delete;

    // Keeps the router bus and registers the answer receiver on it; returns
    // its number. Once only: a second call throws tavin::Exception.
    // An empty bus throws Invalid_pointer.
    util::bus::Node_id attach(std::shared_ptr<Router_bus> router_bus);
    // Where requests go from now on: the router bridge's number.
    void set_target(util::bus::Node_id router_bridge);
    bool bridged() const noexcept { return bridged_.load(std::memory_order_acquire); }

    // Sends the request and returns the answer, or the request itself after
    // the timeout of its type (or at once while not bridged). An empty
    // holder comes back as it is.
    Control_message_safe process(const Control_message_safe& request);
    // The same with an explicit timeout in seconds.
    Control_message_safe request_and_wait(const Control_message_safe& request, double timeout_seconds);

    const Request_timeouts& timeouts() const noexcept { return timeouts_; }

private:
    struct Holder_identity {
        const void* operator()(const Control_message_safe& message) const noexcept { return message.get(); }
    };
    class Waiter;

    const Request_timeouts timeouts_;
    std::shared_ptr<Router_bus> router_bus_;
    std::unique_ptr<Waiter> waiter_;  // after the bus: goes first
    std::atomic<bool> bridged_{false};
};

} // namespace tavin::lyr::msg::sys::pimpl
