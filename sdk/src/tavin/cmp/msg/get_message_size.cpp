/*
 * Puts a null check before the message's own size query, giving 0.
 */
#include "tavin/cmp/msg/get_message_size.h"

#include "tavin/cmp/message.h"

namespace tavin::cmp::msg {

std::uint64_t get_message_size(const std::shared_ptr<const Message>& message) {
    return message ? message->statistics_size() : 0;
}

} // namespace tavin::cmp::msg
