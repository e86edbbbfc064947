#include "support/bound_endpoint.h"

#include <zmq.hpp>

namespace tavin::test {

ext::zmq::Socket_hook Bound_endpoint::hook() const {
    return [state = state_](::zmq::socket_t& socket) {
        const std::string endpoint = socket.get(::zmq::sockopt::last_endpoint);
        // Notified under the lock: a waiter may destroy the object next.
        std::lock_guard lock(state->mutex);
        state->endpoint = endpoint;
        state->changed.notify_all();
    };
}

std::string Bound_endpoint::wait(std::chrono::milliseconds within) const {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, within, [this] { return !state_->endpoint.empty(); });
    return state_->endpoint;
}

} // namespace tavin::test
