#pragma once
// tavin::util::bus::Synchronous_to_asynchronous_node: turns a request over a
// message bus into a blocking call with a time-out. The node is a receiver
// node of the bus; `send` hands the request to the node it calls and waits
// for the answer, which the callee sends back to this node in the same
// message holder (the identity the id extractor gives).
//
// One request is pending at a time: callers of `send` are serialised. The
// awaited request is held (not only its identity) until the next request
// replaces it, so a late answer can never be taken for the answer to a
// later request whose holder reuses the address.
//
// Thread-safe. `receive` never waits for a pending `send`.

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::util::bus {

namespace detail {
// Logs "tavin::util::bus::Synchronous_to_asynchronous_node::receive: %s." at
// Warning.
void warn_dropped_answer(const std::string& reason);
} // namespace detail

template <typename Bus, typename Message, typename Id_extractor>
class Synchronous_to_asynchronous_node {
public:
    // Registers the node on `bus` (kept by reference: the bus outlives the
    // node) with the given kind; `callee` is the node id requests go to
    // (it may be set later, once the callee exists: set_callee).
    Synchronous_to_asynchronous_node(Bus& bus, Node_id callee, std::int32_t kind = 1)
        : bus_(bus), callee_(callee), state_(std::make_shared<State>()) {
        // The slot shares the state, so an answer delivered while the node
        // is being destroyed still finds it.
        handle_ = bus_.add_receiver_node([state = state_](const Message& message) { state->receive(message); }, kind);
    }

    Synchronous_to_asynchronous_node(const Synchronous_to_asynchronous_node&) = delete;
    Synchronous_to_asynchronous_node& operator=(const Synchronous_to_asynchronous_node&) = delete;

    Node_id node_id() const noexcept { return handle_.node_id(); }

    // Points later requests at another node.
    void set_callee(Node_id callee) noexcept { callee_.store(callee, std::memory_order_release); }

    // Sends the request and returns the answer, or the request itself when
    // no answer came within `timeout_seconds` or the bus did not take the
    // request (no callee, or its scheduler refused), which no answer follows.
    Message send(const Message& request, double timeout_seconds) {
        std::lock_guard call_lock(call_mutex_);
        std::future<Message> answer = state_->await(request);
        if (!bus_.send_to_node(callee_.load(std::memory_order_acquire), request, node_id())) return request;
        const double seconds = std::isfinite(timeout_seconds) && timeout_seconds > 0 ? timeout_seconds : 0.0;
        if (answer.wait_for(std::chrono::duration<double>(seconds)) == std::future_status::ready) return answer.get();
        return request;
    }

    // The node's slot: an answer to the awaited request fulfils the pending
    // promise; anything else is logged and dropped.
    void receive(const Message& message) { state_->receive(message); }

private:
    struct State {
        std::future<Message> await(const Message& request) {
            std::lock_guard lock(mutex);
            promise.emplace();
            awaited = request;
            return promise->get_future();
        }

        void receive(const Message& message) {
            std::lock_guard lock(mutex);
            if (!awaited || Id_extractor{}(message) != Id_extractor{}(*awaited)) {
                detail::warn_dropped_answer("return message dropped");
                return;
            }
            try {
                promise->set_value(message);
            } catch (const std::future_error&) {
                // The awaited request was answered already.
                detail::warn_dropped_answer("multiple return messages");
            }
        }

        std::mutex mutex;  // guards promise and awaited
        std::optional<std::promise<Message>> promise;
        std::optional<Message> awaited;  // held so its identity cannot be reused
    };

    Bus& bus_;
    std::atomic<Node_id> callee_;
    std::mutex call_mutex_;  // one pending request at a time
    std::shared_ptr<State> state_;
    Receiver_node_handle handle_;
};

} // namespace tavin::util::bus
