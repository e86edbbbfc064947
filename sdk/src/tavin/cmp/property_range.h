#pragma once
// The range of a numeric property: optional minimum, maximum and step, all
// of one alternative (integer, unsigned integer or double). Values are
// clamped into the range before they are stored, never rejected.

#include <optional>

#include "tavin/cmp/property_value.h"

namespace tavin::cmp {

class Property_range {
public:
    // No bounds: every value passes unchanged.
    Property_range() = default;

    // Bounds of differing alternatives, or of an alternative other than
    // integer, unsigned integer and double, throw Bad_property_value_type.
    // A maximum below the minimum, a step without a minimum, a negative
    // step, or a step of 0 unless minimum and maximum are equal throw
    // Bad_property_value.
    Property_range(std::optional<Property_value> minimum, std::optional<Property_value> maximum,
                   std::optional<Property_value> step);

    const std::optional<Property_value>& minimum() const noexcept { return minimum_; }
    const std::optional<Property_value>& maximum() const noexcept { return maximum_; }
    const std::optional<Property_value>& step() const noexcept { return step_; }
    // The alternative of the bounds; absent when no bound is given.
    const std::optional<int>& value_type() const noexcept { return value_type_; }
    bool empty() const noexcept { return !value_type_; }

    // The value clamped into the range: down to the maximum, up to the
    // minimum, then snapped to the grid minimum + k * step, stepping back
    // once when the grid point lies above the maximum or beyond the type's
    // range. A value of another alternative than the bounds throws
    // std::bad_variant_access.
    Property_value clamp(Property_value value) const;

private:
    std::optional<Property_value> minimum_;
    std::optional<Property_value> maximum_;
    std::optional<Property_value> step_;
    std::optional<int> value_type_;
};

} // namespace tavin::cmp
