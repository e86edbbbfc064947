#pragma once
// A minimal property owner for tests: a property manager behind the owner
// interface; and the texts a choice property allows.

#include <string>
#include <variant>
#include <vector>

#include "tavin/cmp/pimpl/property_manager.h"
#include "tavin/cmp/property.h"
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

// The texts of the values a property allows, in their order.
inline std::vector<std::string> allowed_texts(const Property& property) {
    std::vector<std::string> texts;
    for (const auto& entry : *property.allowed_values()) texts.push_back(std::get<std::string>(entry.value));
    return texts;
}

} // namespace tavin::cmp::test
