#pragma once
// A minimal property owner for tests: a property manager behind the owner
// interface.

#include "tavin/cmp/pimpl/property_manager.h"
#include "tavin/cmp/property_owner.h"

namespace tavin::cmp::test {

class Owner : public Property_owner {
public:
    void add_property(const std::string& id, std::unique_ptr<Property> property) override {
        properties.add(id, std::move(property));
    }
    void replace_property(const std::string& id, std::unique_ptr<Property> property) override {
        properties.replace(id, std::move(property));
    }

    pimpl::Property_manager properties;
};

} // namespace tavin::cmp::test
