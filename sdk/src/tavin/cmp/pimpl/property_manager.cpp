/*
 * Puts a lock around each operation of a plain property container, shared for lookups and
 * exclusive for changes, and holds it until the method returns.
 */
#include "tavin/cmp/pimpl/property_manager.h"

namespace tavin::cmp::pimpl {

void Property_manager::add(const std::string& id, Property_ptr property) {
    // The guard needs a name: a discarded temporary would unlock before the insert.
    const auto lock = lock_exclusive();
    properties_.insert(id, std::move(property));
}

void Property_manager::replace(const std::string& id, Property_ptr property) {
    const auto lock = lock_exclusive();
    properties_.replace(id, std::move(property));
}

std::vector<std::string> Property_manager::get_property_ids() const {
    // The caller gets its own list, so ids added after the unlock are missing from it.
    const auto lock = lock_shared();
    return properties_.get_property_ids();
}

Property_const_ptr Property_manager::get_property(const std::string& id) const {
    const auto lock = lock_shared();
    return properties_.get_property(id);
}

Property_ptr Property_manager::get_property(const std::string& id) {
    const auto lock = lock_shared();
    return properties_.get_property(id);
}

Property_const_ptr Property_manager::find_property(const std::string& id) const {
    const auto lock = lock_shared();
    return properties_.find_property(id);
}

Property_ptr Property_manager::find_property(const std::string& id) {
    const auto lock = lock_shared();
    return properties_.find_property(id);
}

} // namespace tavin::cmp::pimpl
