#pragma once
// The plain property container: a map from id to property and the ids in
// insertion order. Not thread-safe on its own (see pimpl::Property_manager).

#include <unordered_map>

#include "tavin/cmp/property_access.h"

namespace tavin::cmp {

class Simple_property_access : public Property_access {
public:
    // A null property throws Invalid_pointer; an id already present throws
    // cntr::Map_insertion_failure and leaves the container unchanged.
    void insert(const std::string& id, Property_ptr property);
    // A null property throws Invalid_pointer; an absent id throws
    // std::out_of_range. The id keeps its place in the order.
    void replace(const std::string& id, Property_ptr property);

    std::vector<std::string> get_property_ids() const override { return ids_; }
    Property_const_ptr get_property(const std::string& id) const override { return properties_.at(id); }
    Property_ptr get_property(const std::string& id) override { return properties_.at(id); }
    Property_const_ptr find_property(const std::string& id) const override;
    Property_ptr find_property(const std::string& id) override;

private:
    std::unordered_map<std::string, Property_ptr> properties_;
    std::vector<std::string> ids_;
};

} // namespace tavin::cmp
