/*
 * Builds properties and changes their values under one rule: a value is stored only after every
 * validator has accepted it. In the range form and in both setters it is then clamped into the
 * range, so a number outside the bounds is adjusted, while a value of the wrong type is refused.
 * The constructors taking a default value delegate to the two that take a value list. The setters
 * finish checking and clamping before they open a Change_scope, so a refused value leaves the
 * stored values alone and announces nothing.
 */
#include "tavin/cmp/property.h"

#include "tavin/cmp/exception.h"

namespace tavin::cmp {

namespace {

// Called from the member initialiser list while the argument is still intact: value_type_ is
// declared before allowed_values_, so it is initialised before the list is moved away.
int first_value_type(const Property_value_list& allowed_values) {
    if (allowed_values.empty()) throw Bad_property_value_list();
    return value_type_of(allowed_values.entries().front().value);
}

// A value-initialised value of the alternative with the given index.
template <std::size_t... I>
Property_value make_default_of(int index, std::index_sequence<I...>) {
    // The fold turns a runtime index into a compile-time one: with index 2 only the term for I ==
    // 2 emplaces, the others do nothing. An index that matches no term leaves the first
    // alternative.
    Property_value value;
    ((static_cast<int>(I) == index ? (value.emplace<I>(), 0) : 0), ...);
    return value;
}

// Uses push_back because a braced initialiser list would copy the value instead of moving it.
Property_values one_value(Property_value value) {
    Property_values values;
    values.push_back(std::move(value));
    return values;
}

} // namespace

Property::Property(Text display_name, Text description, Property_multiplicity multiplicity, int value_type,
                   Property_range range, Property_id_set depends_on_ids, Property_values initial_values)
    : display_name_(std::move(display_name)),
      description_(std::move(description)),
      multiplicity_(multiplicity),
      value_type_(value_type),
      range_(std::move(range)),
      depends_on_ids_(std::move(depends_on_ids)) {
    // A range that reports no value type fits a property of any type.
    if (range_.value_type() && *range_.value_type() != value_type_) throw Bad_property_value_type();
    // Must come before the loop: with no validators is_valid returns true, so check_valid would
    // let every initial value through.
    validators_.push_back(std::make_unique<pimpl::Property_value_type_validator>(value_type_));
    values_.reserve(initial_values.size());
    for (auto& value : initial_values) {
        check_valid(value);
        values_.push_back(range_.clamp(std::move(value)));
    }
}

Property::Property(Text display_name, Text description, Property_multiplicity multiplicity,
                   Property_value_list allowed_values, Property_id_set depends_on_ids, Property_values initial_values)
    : display_name_(std::move(display_name)),
      description_(std::move(description)),
      multiplicity_(multiplicity),
      value_type_(first_value_type(allowed_values)),
      allowed_values_(std::move(allowed_values)),
      depends_on_ids_(std::move(depends_on_ids)) {
    // Reads the member, since the parameter of the same name without the underscore has already
    // been moved from.
    validators_.push_back(std::make_unique<pimpl::Property_value_list_validator>(*allowed_values_));
    for (const auto& value : initial_values) check_valid(value);
    values_ = std::move(initial_values);
}

Property::Property(Text display_name, Text description, Property_value default_value,
                   Property_value_list allowed_values, Property_id_set depends_on_ids,
                   Property_multiplicity multiplicity)
    : Property(std::move(display_name), std::move(description), multiplicity, std::move(allowed_values),
               std::move(depends_on_ids), one_value(std::move(default_value))) {}

Property::Property(Text display_name, Text description, Property_value default_value, Property_range range,
                   Property_id_set depends_on_ids, Property_multiplicity multiplicity)
    : Property(std::move(display_name), std::move(description), multiplicity, value_type_of(default_value),
               std::move(range), std::move(depends_on_ids), one_value(std::move(default_value))) {}

Property::~Property() = default;

bool Property::is_valid(const Property_value& value) const {
    for (const auto& validator : validators_) {
        if (!validator->is_valid(value)) return false;
    }
    return true;
}

void Property::check_valid(const Property_value& value) const {
    if (!is_valid(value)) throw Bad_property_value();
}

void Property::set_value(std::size_t index, Property_value value) {
    if (index > 0 && !is_collection()) throw Bad_property_type();
    check_valid(value);
    value = range_.clamp(std::move(value));
    // Positions skipped by a set beyond the end hold a valid value of the
    // property's own type, so typed reads and text forms stay sound.
    Change_scope change(*this);
    // With two values stored and index 4, the list is first filled up to four and the new value is
    // then appended as the fifth. An index equal to the size only appends, a smaller one
    // overwrites.
    if (values_.size() < index) values_.resize(index, fill_value());
    if (values_.size() == index) {
        values_.push_back(std::move(value));
    } else {
        values_[index] = std::move(value);
    }
}

// A choice cannot use the default of its type, which may not be among the allowed values. In the
// range form the default is clamped: an integer property with range 5 to 10 is filled with 5, not
// 0.
Property_value Property::fill_value() const {
    if (allowed_values_) return allowed_values_->entries().front().value;
    return range_.clamp(make_default_of(value_type_, std::make_index_sequence<std::variant_size_v<Property_value>>()));
}

void Property::set_values(Property_values values) {
    if (values.size() != 1 && !is_collection()) throw Bad_property_type();
    for (const auto& value : values) check_valid(value);
    for (auto& value : values) value = range_.clamp(std::move(value));
    Change_scope change(*this);
    values_ = std::move(values);
}

Property_values Property::get_values() const {
    Read_scope read(*this);
    // The copy is complete before the read scope ends, so the caller can use it without a lock.
    return values_;
}

Property_value Property::get_value() const {
    Read_scope read(*this);
    // Uses at() because the list can be empty, for instance after a collection was set to no
    // values.
    return values_.at(0);
}

} // namespace tavin::cmp
