#pragma once
// tavin::cmp::pimpl::Create_plugin_component: the factory registered for a
// component plug-in library. Without arguments it makes an ordinary plug-in
// component; with property values a discovered one. Each holds a reference
// to the library.

#include <memory>

#include "tavin/cmp/pimpl/plugin_library.h"

namespace tavin::cmp {
class Component;
class Property_id_to_value_map;
} // namespace tavin::cmp

namespace tavin::cmp::pimpl {

class Create_plugin_component {
public:
    // An empty reference throws Invalid_pointer.
    explicit Create_plugin_component(Plugin_library_ref library);

    std::shared_ptr<Component> operator()() const;
    std::shared_ptr<Component> operator()(const Property_id_to_value_map& values) const;

private:
    Plugin_library_ref library_;
};

} // namespace tavin::cmp::pimpl
