#pragma once
// The property container that components and RPC endpoints own: the plain
// container under a reader/writer lock. Reads take the lock shared, adding
// and replacing take it exclusively. The lock covers only the container; a
// property handed out guards its values with its own lock.

#include "tavin/cmp/simple_property_access.h"
#include "tavin/core/read_write_lockable.h"

namespace tavin::cmp::pimpl {

class Property_manager : public Property_access, public Read_write_lockable {
public:
    void add(const std::string& id, Property_ptr property);
    void replace(const std::string& id, Property_ptr property);

    std::vector<std::string> get_property_ids() const override;
    Property_const_ptr get_property(const std::string& id) const override;
    Property_ptr get_property(const std::string& id) override;
    Property_const_ptr find_property(const std::string& id) const override;
    Property_ptr find_property(const std::string& id) override;

private:
    Simple_property_access properties_;
};

} // namespace tavin::cmp::pimpl
