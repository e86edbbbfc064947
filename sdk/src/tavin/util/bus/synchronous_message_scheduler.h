#pragma once
// tavin::util::bus::Synchronous_message_scheduler: runs each delivery at
// once, in the sender's thread, before the send returns. Receivers of one
// node may run concurrently when several threads send. Always accepts.

#include <memory>

#include "tavin/util/bus/delivery.h"

namespace tavin::util::bus {

class Synchronous_message_scheduler {
public:
    template <typename Message, typename Signal>
    bool schedule(const Message& message, const std::shared_ptr<Signal>& signal, const Delivery_keys&) {
        (*signal)(message);
        return true;
    }
};

} // namespace tavin::util::bus
