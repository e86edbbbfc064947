#pragma once
// The configuration of a component made from a value map: property id to
// the property's value texts in storage-string form, ordered by id.

#include <map>
#include <string>
#include <vector>

namespace tavin::cmp {

class Property_id_to_value_map {
public:
    using Map = std::map<std::string, std::vector<std::string>>;

    // An id already present throws cntr::Map_insertion_failure.
    void insert(const std::string& id, std::vector<std::string> texts);

    // An absent id throws std::out_of_range.
    const std::vector<std::string>& at(const std::string& id) const { return values_.at(id); }
    const Map& values() const noexcept { return values_; }

private:
    Map values_;
};

} // namespace tavin::cmp
