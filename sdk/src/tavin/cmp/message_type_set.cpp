/*
 * Fills the set of type ids through one routine shared by both constructors, and answers
 * membership with the wildcard bypassing the lookup.
 */
#include "tavin/cmp/message_type_set.h"

#include "tavin/cmp/exception.h"
#include "tavin/cmp/message.h"

namespace tavin::cmp {

template <typename Range>
void Message_type_set::insert_all(const Range& type_ids) {
    for (const auto& id : type_ids) {
        if (!type_ids_.insert(id).second) throw Bad_message_type_set();
    }
    any_ = type_ids_.count(Message::any_type_id()) != 0;
    // The ids are distinct here, so a size above 1 means that "any" has company: {"any"} passes,
    // {"any", "empty"} throws.
    if (type_ids_.empty() || (any_ && type_ids_.size() > 1)) throw Bad_message_type_set();
}

Message_type_set::Message_type_set(std::initializer_list<std::string> type_ids) { insert_all(type_ids); }

Message_type_set::Message_type_set(const std::vector<std::string>& type_ids) { insert_all(type_ids); }

bool Message_type_set::contains(const std::string& type_id) const {
    return any_ || type_ids_.count(type_id) != 0;
}

} // namespace tavin::cmp
