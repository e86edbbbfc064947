#pragma once
// tavin::cmp::Property: one named, typed setting of a component instance or
// of a remote-procedure-call endpoint. Its definition (names, value type,
// multiplicity, range, allowed values, dependencies) is fixed at
// construction; only its values change. Every change is validated, clamped
// into the range, stored under the property's exclusive lock and then
// announced on the change signal after the lock is released, so receivers
// may read the property.
//
// Thread-safe: values are read under the shared lock; the definition is
// immutable and read without a lock.
//
// Headers that only hand properties around or read them include this one;
// connecting to a property needs tavin/cmp/property.h, which adds the
// signal's definition.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "tavin/cmp/pimpl/property_validator.h"
#include "tavin/cmp/property_range.h"
#include "tavin/cmp/property_value.h"
#include "tavin/cmp/property_value_list.h"
#include "tavin/core/subject_fwd.h"
#include "tavin/core/text.h"

namespace tavin::cmp {

// single: one value; collection: a list of any length. Any number other
// than 1 behaves as single.
enum class Property_multiplicity : int {
    single = 0,
    collection = 1,
};

using Property_id_set = std::unordered_set<std::string>;
using Property_values = std::vector<Property_value>;

class Property : public Subject<> {
public:
    // Range form: one type validator for the value type. Range bounds of
    // another alternative throw Bad_property_value_type; an initial value of
    // another alternative throws Bad_property_value. Initial values are
    // clamped into the range.
    Property(Text display_name, Text description, Property_multiplicity multiplicity, int value_type,
             Property_range range, Property_id_set depends_on_ids, Property_values initial_values);

    // List form: the value type is that of the allowed values (an empty list
    // throws Bad_property_value_list); one list validator; an initial value
    // that is not allowed throws Bad_property_value.
    Property(Text display_name, Text description, Property_multiplicity multiplicity,
             Property_value_list allowed_values, Property_id_set depends_on_ids, Property_values initial_values);

    // List form with the default as the one initial value.
    Property(Text display_name, Text description, Property_value default_value, Property_value_list allowed_values,
             Property_id_set depends_on_ids, Property_multiplicity multiplicity = Property_multiplicity::single);

    // Range form with the value type of the default and the default as the
    // one initial value.
    Property(Text display_name, Text description, Property_value default_value, Property_range range,
             Property_id_set depends_on_ids, Property_multiplicity multiplicity = Property_multiplicity::single);

    ~Property() override;

    // Replaces the value at the index. When the list is shorter it is
    // lengthened; skipped positions get the default of the value type
    // (clamped into the range), or the first allowed value of a choice. An index above 0 on a single property throws
    // Bad_property_type; a value a validator refuses throws
    // Bad_property_value. Emits one change event, also for an equal value.
    void set_value(std::size_t index, Property_value value);

    // Replaces all values. A count other than 1 on a single property throws
    // Bad_property_type; the first refused value throws Bad_property_value
    // and nothing changes. Emits one change event.
    void set_values(Property_values values);

    // A copy of the values.
    Property_values get_values() const;
    // The first value; std::out_of_range when there is none.
    Property_value get_value() const;

    // The first value as one alternative: std::out_of_range when there is
    // no value, std::bad_variant_access when it holds another alternative.
    bool get_bool_value() const { return get_first<bool>(); }
    std::int32_t get_int_value() const { return get_first<std::int32_t>(); }
    std::uint32_t get_unsigned_value() const { return get_first<std::uint32_t>(); }
    double get_double_value() const { return get_first<double>(); }
    std::string get_string_value() const { return get_first<std::string>(); }
    void get_string_value(std::string& value) const { value = get_first<std::string>(); }

    const Text& display_name() const noexcept { return display_name_; }
    const Text& description() const noexcept { return description_; }
    Property_multiplicity multiplicity() const noexcept { return multiplicity_; }
    bool is_collection() const noexcept { return multiplicity_ == Property_multiplicity::collection; }
    int value_type() const noexcept { return value_type_; }
    const Property_range& range() const noexcept { return range_; }
    // Present for choice properties.
    const std::optional<Property_value_list>& allowed_values() const noexcept { return allowed_values_; }
    const Property_id_set& depends_on_ids() const noexcept { return depends_on_ids_; }

    // Whether every validator accepts the value.
    bool is_valid(const Property_value& value) const;

private:
    template <typename T>
    T get_first() const {
        Read_scope read(*this);
        return std::get<T>(values_.at(0));
    }

    void check_valid(const Property_value& value) const;
    Property_value fill_value() const;

    const Text display_name_;
    const Text description_;
    const Property_multiplicity multiplicity_;
    const int value_type_;
    const Property_range range_;
    const std::optional<Property_value_list> allowed_values_;
    std::vector<std::unique_ptr<const pimpl::Property_validator>> validators_;
    const Property_id_set depends_on_ids_;
    Property_values values_;
};

using Property_ptr = std::shared_ptr<Property>;
using Property_const_ptr = std::shared_ptr<const Property>;

} // namespace tavin::cmp
