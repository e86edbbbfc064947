/*
 * Looks properties up by id in a hash map and keeps a separate id list, because the map has no
 * order of its own. Replacing touches the map alone.
 */
#include "tavin/cmp/simple_property_access.h"

#include "tavin/cntr/exception.h"

namespace tavin::cmp {

void Simple_property_access::insert(const std::string& id, Property_ptr property) {
    check_pointer(property);
    // The map rejects a duplicate before the list grows, so the two stay in step.
    if (!properties_.emplace(id, std::move(property)).second) throw cntr::Map_insertion_failure();
    ids_.push_back(id);
}

void Simple_property_access::replace(const std::string& id, Property_ptr property) {
    check_pointer(property);
    properties_.at(id) = std::move(property);
}

Property_const_ptr Simple_property_access::find_property(const std::string& id) const {
    const auto found = properties_.find(id);
    return found == properties_.end() ? nullptr : found->second;
}

Property_ptr Simple_property_access::find_property(const std::string& id) {
    const auto found = properties_.find(id);
    return found == properties_.end() ? nullptr : found->second;
}

} // namespace tavin::cmp
