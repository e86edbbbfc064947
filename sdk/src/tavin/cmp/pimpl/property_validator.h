#pragma once
// Predicates that guard every change of a property value.

#include "tavin/cmp/property_value.h"
#include "tavin/cmp/property_value_list.h"

namespace tavin::cmp::pimpl {

class Property_validator {
public:
    virtual ~Property_validator() = default;
    virtual bool is_valid(const Property_value& value) const = 0;
};

// Accepts a value of exactly one alternative.
class Property_value_type_validator final : public Property_validator {
public:
    explicit Property_value_type_validator(int value_type) : value_type_(value_type) {}
    bool is_valid(const Property_value& value) const override { return value_type_of(value) == value_type_; }

private:
    int value_type_;
};

// Accepts a value equal to the value of one of the allowed entries.
class Property_value_list_validator final : public Property_validator {
public:
    explicit Property_value_list_validator(Property_value_list allowed_values)
        : allowed_values_(std::move(allowed_values)) {}
    bool is_valid(const Property_value& value) const override { return allowed_values_.contains(value); }

private:
    Property_value_list allowed_values_;
};

} // namespace tavin::cmp::pimpl
