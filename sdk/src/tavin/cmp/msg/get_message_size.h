#pragma once
// The size of a component message as connection statistics count it: the
// serialized size of the BaseType a base-type message carries.

#include <cstdint>
#include <memory>

namespace tavin::cmp {
class Message;
}

namespace tavin::cmp::msg {

// 0 for an empty pointer; otherwise the message's statistics size: the
// serialized size of the BaseType of a "base_type_safe" message (read under
// the holder's shared lock) or of a "base_type" message; 0 for every other
// message type. Thread-safe.
std::uint64_t get_message_size(const std::shared_ptr<const Message>& message);

} // namespace tavin::cmp::msg
