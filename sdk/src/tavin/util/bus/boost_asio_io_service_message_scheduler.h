#pragma once
// tavin::util::bus::Boost_asio_io_service_message_scheduler: posts every
// delivery to the process thread pool, except those to receivers of the
// immediate kind, which run at once in the sender's thread. The handler
// keeps the message and the receiver's signal alive until it has run. No
// ordering among posted deliveries, not even to one receiver; deliveries to
// one receiver may run at the same time. Holds the pool for its own
// lifetime.

#include <functional>
#include <memory>

#include "tavin/util/bus/delivery.h"

namespace tavin::ext::bst::asio {
class Io_service_context;
}

namespace tavin::util::bus {

class Boost_asio_io_service_message_scheduler {
public:
    Boost_asio_io_service_message_scheduler();
    ~Boost_asio_io_service_message_scheduler();

    template <typename Message, typename Signal>
    bool schedule(const Message& message, const std::shared_ptr<Signal>& signal, const Delivery_keys& keys) {
        if (keys.kind == immediate_kind) {
            (*signal)(message);
            return true;
        }
        post([message, signal] { (*signal)(message); });
        return true;
    }

private:
    void post(std::function<void()> handler);

    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
};

} // namespace tavin::util::bus
