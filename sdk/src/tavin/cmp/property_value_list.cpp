/*
 * Appends entries only after testing the new value against those present, which keeps the list to
 * one alternative.
 */
#include "tavin/cmp/property_value_list.h"

#include <algorithm>

#include "tavin/cmp/exception.h"

namespace tavin::cmp {

void Property_value_list::add(Property_value value, Text display_name, Text description) {
    if (!entries_.empty() && value.index() != entries_.front().value.index()) throw Bad_property_value_list();
    // A linear scan; a throw here leaves the list as it was.
    if (contains(value)) throw Bad_property_value_list();
    entries_.push_back({std::move(value), std::move(display_name), std::move(description)});
}

bool Property_value_list::contains(const Property_value& value) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) { return entry.value == value; });
}

} // namespace tavin::cmp
