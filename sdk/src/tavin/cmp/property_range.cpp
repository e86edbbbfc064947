/*
 * Checks numeric bounds once, at construction, and afterwards moves values into them. The
 * constructor settles the one alternative the bounds share and has check_bounds test how they
 * relate. clamp relies on both results: it picks clamp_integer or clamp_double by the stored
 * alternative and repeats none of the checks.
 */
#include "tavin/cmp/property_range.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "tavin/cmp/exception.h"

namespace tavin::cmp {

namespace {

// An absent bound stays absent. std::get cannot throw for the bounds here, because the constructor
// compares their alternatives before anything calls this.
template <typename T>
std::optional<T> get_bound(const std::optional<Property_value>& bound) {
    if (!bound) return std::nullopt;
    return std::get<T>(*bound);
}

template <typename T>
void check_bounds(const std::optional<Property_value>& minimum_value,
                  const std::optional<Property_value>& maximum_value,
                  const std::optional<Property_value>& step_value) {
    const auto minimum = get_bound<T>(minimum_value);
    const auto maximum = get_bound<T>(maximum_value);
    const auto step = get_bound<T>(step_value);
    // Written as a negated >= so that a NaN bound is refused too; a plain < would be false for NaN
    // and let it through.
    if (minimum && maximum && !(*maximum >= *minimum)) throw Bad_property_value();
    if (step) {
        // The grid is counted from the minimum, so a step alone has no origin.
        if (!minimum) throw Bad_property_value();
        if (*step < T{0}) throw Bad_property_value();
        // A NaN step compares unequal to 0 and so counts as non-zero.
        if (*step == T{0} && !(maximum && *maximum == *minimum)) throw Bad_property_value();
    }
}

// Integer snapping in 64-bit arithmetic: the distance to the minimum, the
// grid index and the grid point all fit, so nothing wraps, and a grid point
// above the maximum or the type's largest value steps back once (it then
// lies between the minimum and the value).
template <typename T>
T clamp_integer(T value, const std::optional<T>& minimum, const std::optional<T>& maximum,
                const std::optional<T>& step) {
    using Wide = std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>;
    if (maximum && value > *maximum) value = *maximum;
    if (!minimum) return value;
    if (value < *minimum) return *minimum;
    // A step of 0 is accepted when minimum and maximum are equal; returning here keeps it out of
    // the division below.
    if (!step || *step == T{0}) return value;
    // The full 32-bit range shows why the wide type is needed: from -2147483648 to 2147483647 the
    // distance is 4294967295, too large for std::int32_t.
    const Wide distance = static_cast<Wide>(value) - static_cast<Wide>(*minimum);
    if (distance == 0) return value;
    // Halves round away from zero.
    const auto index = static_cast<Wide>(std::round(static_cast<double>(distance) / static_cast<double>(*step)));
    Wide snapped = static_cast<Wide>(*minimum) + static_cast<Wide>(*step) * index;
    const Wide upper = static_cast<Wide>(maximum ? *maximum : std::numeric_limits<T>::max());
    // With minimum 0, maximum 10 and step 4, the value 10 gives 2.5, rounded to index 3 and grid
    // point 12; one step back gives 8. Once is enough, since rounding overshoots the value by at
    // most half a step.
    if (snapped > upper) snapped -= static_cast<Wide>(*step);
    return static_cast<T>(snapped);
}

// A NaN value fails each comparison here and comes back unchanged.
double clamp_double(double value, const std::optional<double>& minimum, const std::optional<double>& maximum,
                    const std::optional<double>& step) {
    if (maximum && value > *maximum) value = *maximum;
    if (!minimum) return value;
    if (value < *minimum) return *minimum;
    // A NaN step has no grid; snapping to it would store NaN.
    if (!step || std::isnan(*step)) return value;
    // When the step is 0 the value already equals the minimum, so this test also avoids dividing 0
    // by 0.
    if (value - *minimum > 0) {
        value = std::round((value - *minimum) / *step) * *step + *minimum;
        // With minimum 0.5, maximum 2 and step 1, the value 2 rounds up to 2.5 and steps back to
        // 1.5.
        if (maximum && value > *maximum) value -= *step;
    }
    return value;
}

} // namespace

Property_range::Property_range(std::optional<Property_value> minimum, std::optional<Property_value> maximum,
                               std::optional<Property_value> step)
    : minimum_(std::move(minimum)), maximum_(std::move(maximum)), step_(std::move(step)) {
    // The first bound present fixes the alternative and the later ones must match it.
    for (const auto* bound : {&minimum_, &maximum_, &step_}) {
        if (!*bound) continue;
        const int type = value_type_of(**bound);
        if (value_type_ && *value_type_ != type) throw Bad_property_value_type();
        value_type_ = type;
    }
    if (!value_type_) return;
    switch (static_cast<Property_value_type>(*value_type_)) {
    case Property_value_type::Int:
        check_bounds<std::int32_t>(minimum_, maximum_, step_);
        break;
    case Property_value_type::Unsigned_int:
        check_bounds<std::uint32_t>(minimum_, maximum_, step_);
        break;
    case Property_value_type::Double:
        check_bounds<double>(minimum_, maximum_, step_);
        break;
    default:
        throw Bad_property_value_type();
    }
}

Property_value Property_range::clamp(Property_value value) const {
    if (!value_type_) return value;
    switch (static_cast<Property_value_type>(*value_type_)) {
    case Property_value_type::Int:
        return clamp_integer(std::get<std::int32_t>(value), get_bound<std::int32_t>(minimum_),
                             get_bound<std::int32_t>(maximum_), get_bound<std::int32_t>(step_));
    case Property_value_type::Unsigned_int:
        return clamp_integer(std::get<std::uint32_t>(value), get_bound<std::uint32_t>(minimum_),
                             get_bound<std::uint32_t>(maximum_), get_bound<std::uint32_t>(step_));
    // Only double can arrive here, as the constructor refuses the other alternatives.
    default:
        return clamp_double(std::get<double>(value), get_bound<double>(minimum_), get_bound<double>(maximum_),
                            get_bound<double>(step_));
    }
}

} // namespace tavin::cmp
