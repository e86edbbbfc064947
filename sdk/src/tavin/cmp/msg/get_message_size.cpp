#include "tavin/cmp/msg/get_message_size.h"

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

std::uint64_t get_message_size(const std::shared_ptr<const Message>& message) {
    if (!message) return 0;
    const std::string& type = message->get_type_id();
    if (type == Base_type_safe_message::type_id()) {
        // A message whose class does not match its type id counts as empty.
        const auto* safe = dynamic_cast<const Base_type_safe_message*>(message.get());
        if (!safe) return 0;
        const auto reader = safe->base_type_safe()->read();
        return reader->ByteSizeLong();
    }
    if (type == Base_type_message::type_id()) {
        const auto* plain = dynamic_cast<const Base_type_message*>(message.get());
        return plain ? plain->base_type()->ByteSizeLong() : 0;
    }
    return 0;
}

} // namespace tavin::cmp::msg
