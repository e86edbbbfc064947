#pragma once
// The exports of a component plug-in library: C linkage, unmangled names.
// A library describes exactly one component class.
//
//   get_version                    -> plugin_interface_version (required)
//   set_singletons                 (const Plugin_singletons*)   (required)
//   get_component_info             -> const Component_info*     (required;
//                                     valid while the library is loaded)
//   create_plugin_component_implementation
//                                  (Plugin_callback_data) -> new object,
//                                     owned by the caller   (required)
//   create_discovered_plugin_component_implementation
//                                  (Plugin_callback_data,
//                                   const Property_id_to_value_map*)
//                                     -> new object                (optional)
//   create_discoverer_factory      -> new res::Discoverer_factory,
//                                     owned by the caller          (optional)
//
// Host and plug-ins share the definitions of every type that crosses the
// interface and must be built with the same compiler and run-time library.

#include <cstdint>

#include "tavin/cmp/plugin_callback_data.h"

namespace tavin::res {
class Discoverer_factory;
}

namespace tavin::cmp {

class Component_info;
class Plugin_component_implementation;
class Property_id_to_value_map;
struct Plugin_singletons;

// Any change to the records, the export signatures or the implementation
// object's operation order needs a new number.
inline constexpr std::uint32_t plugin_interface_version = 7;

namespace plugin_export {
using Get_version = std::uint32_t();
using Set_singletons = void(const Plugin_singletons*);
using Get_component_info = const Component_info*();
using Create_implementation = Plugin_component_implementation*(Plugin_callback_data);
using Create_discovered_implementation = Plugin_component_implementation*(Plugin_callback_data,
                                                                           const Property_id_to_value_map*);
using Create_discoverer_factory = res::Discoverer_factory*();
} // namespace plugin_export

} // namespace tavin::cmp
