#pragma once
// The side of a property container that owners use: adding and replacing
// properties. Implemented by the component base and the RPC manager.

#include <memory>
#include <string>

#include "tavin/cmp/property_fwd.h"

namespace tavin::cmp {

class Property_owner {
public:
    virtual ~Property_owner() = default;
    // An id already present throws cntr::Map_insertion_failure; a null
    // property throws Invalid_pointer.
    virtual void add_property(const std::string& id, std::unique_ptr<Property> property) = 0;
    // An absent id throws std::out_of_range; a null property throws
    // Invalid_pointer.
    virtual void replace_property(const std::string& id, std::unique_ptr<Property> property) = 0;
};

} // namespace tavin::cmp
