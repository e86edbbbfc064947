#pragma once
// The allowed values of a choice property: an ordered list of values with
// display names and descriptions, all of one alternative and pairwise
// different. The order is the order in which clients are offered them.

#include <vector>

#include "tavin/cmp/property_value.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

struct Property_value_list_entry {
    Property_value value;
    Text display_name;
    Text description;
};

class Property_value_list {
public:
    using Entries = std::vector<Property_value_list_entry>;

    // Appends an entry. A value of another alternative than the first
    // entry's, or equal to an entry's value, throws Bad_property_value_list.
    void add(Property_value value, Text display_name, Text description);

    bool contains(const Property_value& value) const;

    const Entries& entries() const noexcept { return entries_; }
    bool empty() const noexcept { return entries_.empty(); }
    std::size_t size() const noexcept { return entries_.size(); }
    Entries::const_iterator begin() const noexcept { return entries_.begin(); }
    Entries::const_iterator end() const noexcept { return entries_.end(); }

private:
    Entries entries_;
};

} // namespace tavin::cmp
