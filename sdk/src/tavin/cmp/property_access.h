#pragma once
// The read side of a property container, keyed by property id (the short
// lower-case key under which pipelines store values).

#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/property_fwd.h"

namespace tavin::cmp {

class Property_access {
public:
    virtual ~Property_access() = default;
    // The ids in insertion order (a copy).
    virtual std::vector<std::string> get_property_ids() const = 0;
    // An absent id throws std::out_of_range.
    virtual Property_const_ptr get_property(const std::string& id) const = 0;
    virtual Property_ptr get_property(const std::string& id) = 0;
    // Empty for an absent id.
    virtual Property_const_ptr find_property(const std::string& id) const = 0;
    virtual Property_ptr find_property(const std::string& id) = 0;
};

} // namespace tavin::cmp
