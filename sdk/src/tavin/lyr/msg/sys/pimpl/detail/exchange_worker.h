#pragma once
// Do not include directly: the worker of the network client node.
//
// Runs the network client's exchanges one at a time, in the order the
// messages were pushed, on a pool thread of its own, so that a sender (the
// GUI thread writing a request) never waits for an exchange. After each
// exchange the worker looks for the next message for a short while before
// it sleeps, yielding the CPU between looks: back-to-back requests then
// cost no wake-up, and a thread woken by the exchange's answer on the same
// CPU runs at once instead of waiting for the spin to end. A push wakes the
// worker only while it sleeps. The queue keeps its room, so a push in
// steady state allocates nothing.
//
// Bounded: a peer that never answers must not make the queue grow. Of the
// periodic requests (PING, connection statistics) at most one of each waits;
// a later one while it waits is coalesced into it (dropped: its sender
// counts on no answer anyway). Every other request is refused once
// `max_waiting` of them wait; the caller answers it with an error.
//
// Thread-safe: any thread may push. The handler runs on the worker only.
// Destruction waits for the exchange under way and drops the waiting
// messages; pushes from then on are refused.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

#include "tavin/lyr/msg/sys/message.h"

namespace tavin::ext::bst::asio {
class Io_service_context;
}
namespace tavin::run {
class Runnable_runner;
}

namespace tavin::lyr::msg::sys::pimpl::detail {

class Exchange_worker {
public:
    using Handler = std::function<void(const Message_ptr&)>;

    // Periodic requests of which one waiting is enough.
    enum class Coalescing { none, ping, statistics };
    enum class Push_result { queued, coalesced, full, stopped };

    static constexpr std::size_t default_max_waiting = 64;

    // Starts the worker on the process thread pool. `spin` is how long it
    // looks for the next message after an exchange.
    explicit Exchange_worker(Handler handler, std::chrono::microseconds spin = std::chrono::microseconds(50),
                             std::size_t max_waiting = default_max_waiting);
    // Waits for the exchange under way; the waiting messages are dropped.
    ~Exchange_worker();

    Exchange_worker(const Exchange_worker&) = delete;
    Exchange_worker& operator=(const Exchange_worker&) = delete;

    // Queues the message (`coalescing` says whether it is one of the
    // periodic requests); see the class comment for when it is not.
    Push_result push(Message_ptr message, Coalescing coalescing = Coalescing::none);
    // Messages waiting (not the one under way).
    std::size_t waiting() const;
    // Ends the worker after the exchange under way, dropping the waiting
    // messages. Idempotent; not from the handler.
    void stop();

private:
    struct State;
    class Loop;

    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::shared_ptr<State> state_;
    std::unique_ptr<run::Runnable_runner> runner_;
};

} // namespace tavin::lyr::msg::sys::pimpl::detail
