/*
 * Keeps one library reference, checked at construction, and shares it with each component made;
 * the presence of values selects the constructor and with it the plug-in's creation function.
 */
#include "tavin/cmp/pimpl/create_plugin_component.h"

#include "tavin/cmp/pimpl/plugin_component.h"
#include "tavin/core/exception.h"

namespace tavin::cmp::pimpl {

Create_plugin_component::Create_plugin_component(Plugin_library_ref library)
    : library_(check_pointer(std::move(library))) {}

std::shared_ptr<Component> Create_plugin_component::operator()() const {
    return std::make_shared<Plugin_component>(library_);
}

std::shared_ptr<Component> Create_plugin_component::operator()(const Property_id_to_value_map& values) const {
    return std::make_shared<Plugin_component>(library_, values);
}

} // namespace tavin::cmp::pimpl
