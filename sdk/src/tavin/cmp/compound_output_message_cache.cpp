/*
 * Collects messages in groups by timestamp object and hands a group out when a joining message
 * brings it to the configured count. The map is ordered by time, so its first entry is the one to
 * evict. A group leaves the map on completion, on eviction or on clear.
 */
#include "tavin/cmp/compound_output_message_cache.h"

#include "tavin/core/exception.h"

namespace tavin::cmp {

Compound_output_message_cache::Compound_output_message_cache(std::uint32_t number_of_input_messages,
                                                             std::uint32_t capacity)
    : number_of_input_messages_(number_of_input_messages), capacity_(capacity) {}

std::shared_ptr<Compound_message> Compound_output_message_cache::add(const std::string& sender_instance_id,
                                                                     const Message_ptr& message) {
    check_pointer(message);
    const auto& timestamp = check_pointer(message->synchronization_timestamp());
    if (const auto group = groups_.find(timestamp); group != groups_.end()) {
        group->second->add(sender_instance_id, message);
        if (group->second->messages().size() != number_of_input_messages_) return nullptr;
        // Moved out before the erase, which destroys the map's own handle.
        auto compound = std::move(group->second);
        groups_.erase(group);
        return compound;
    }
    auto compound = std::make_shared<Compound_message>();
    compound->add(sender_instance_id, message);
    groups_.emplace(timestamp, std::move(compound));
    // With capacity 2 and groups at times 10 and 20, a new group at 30 evicts 10, while a new one
    // at 5 sorts first and is itself dropped.
    if (groups_.size() > capacity_) groups_.erase(groups_.begin());
    return nullptr;
}

} // namespace tavin::cmp
