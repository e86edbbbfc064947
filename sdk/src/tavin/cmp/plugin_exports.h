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
//
// One .cpp of a plug-in emits the exports with the macros at the end of
// this file; each export catches what the plug-in's code throws, logs it
// at Warning and returns null (or nothing), so no exception crosses the C
// boundary.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "tavin/cmp/plugin_callback_data.h"
#include "tavin/cmp/plugin_singletons.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"

namespace tavin::res {
class Discoverer_factory;
}

namespace tavin::cmp {

class Component_info;
class Plugin_component_implementation;
class Property_id_to_value_map;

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

namespace detail {

// Runs the body of an export: its result, or `failed` after logging what it
// threw. Never throws.
template <typename Result, typename Body>
Result guard_plugin_export(const char* export_name, Body&& body, Result failed) noexcept {
    // The text is copied: the exception is gone once its handler ends.
    std::string what = "unknown exception";
    try {
        return body();
    } catch (const std::exception& exception) {
        try {
            what = exception.what();
        } catch (...) {
        }
    } catch (...) {
    }
    try {
        log::Entry(log::Severity::Warning)
            .write(prefix_message(Text("Component plug-in"),
                                  format(Text::format("%s failed: %s"), export_name, what.c_str())));
    } catch (...) {
        // Nothing is left to tell it with.
    }
    return failed;
}

} // namespace detail

} // namespace tavin::cmp

#define TAVIN_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The required exports of a plug-in of one component class, for an older
// or newer interface version given explicitly (tests of the loader).
// `info_function` returns the class's const Component_info&; the
// implementation class is made from a Plugin_callback_data. set_singletons
// keeps the host's logger until the library is unloaded; the other
// singletons it must not hold, or unloading the library could be what
// stops the host's thread pool.
#define TAVIN_COMPONENT_PLUGIN_VERSION(version, info_function, Implementation_class)                             \
    namespace {                                                                                                \
    std::shared_ptr<::tavin::log::Logger> tavin_plugin_host_logger_;                                           \
    }                                                                                                          \
    TAVIN_PLUGIN_EXPORT std::uint32_t get_version() noexcept { return (version); }                             \
    TAVIN_PLUGIN_EXPORT void set_singletons(const ::tavin::cmp::Plugin_singletons* singletons) noexcept {      \
        ::tavin::cmp::detail::guard_plugin_export(                                                             \
            "set_singletons",                                                                                  \
            [&] {                                                                                              \
                if (singletons != nullptr) tavin_plugin_host_logger_ = singletons->logger;                     \
                return true;                                                                                   \
            },                                                                                                 \
            false);                                                                                            \
    }                                                                                                          \
    TAVIN_PLUGIN_EXPORT const ::tavin::cmp::Component_info* get_component_info() noexcept {                    \
        return ::tavin::cmp::detail::guard_plugin_export<const ::tavin::cmp::Component_info*>(                 \
            "get_component_info", [] { return &(info_function)(); }, nullptr);                                 \
    }                                                                                                          \
    TAVIN_PLUGIN_EXPORT ::tavin::cmp::Plugin_component_implementation* create_plugin_component_implementation( \
        ::tavin::cmp::Plugin_callback_data callbacks) noexcept {                                               \
        return ::tavin::cmp::detail::guard_plugin_export<::tavin::cmp::Plugin_component_implementation*>(      \
            "create_plugin_component_implementation", [&] { return new Implementation_class(callbacks); },     \
            nullptr);                                                                                          \
    }                                                                                                          \
    static_assert(true, "")

// The required exports for the current interface version.
#define TAVIN_COMPONENT_PLUGIN(info_function, Implementation_class) \
    TAVIN_COMPONENT_PLUGIN_VERSION(::tavin::cmp::plugin_interface_version, info_function, Implementation_class)

// The optional export for components of discovered devices: the
// implementation class is also made from (Plugin_callback_data, const
// Property_id_to_value_map*).
#define TAVIN_DISCOVERED_COMPONENT_PLUGIN(Implementation_class)                                                 \
    TAVIN_PLUGIN_EXPORT ::tavin::cmp::Plugin_component_implementation*                                         \
    create_discovered_plugin_component_implementation(::tavin::cmp::Plugin_callback_data callbacks,            \
                                                      const ::tavin::cmp::Property_id_to_value_map* values) noexcept { \
        return ::tavin::cmp::detail::guard_plugin_export<::tavin::cmp::Plugin_component_implementation*>(      \
            "create_discovered_plugin_component_implementation",                                               \
            [&] { return new Implementation_class(callbacks, values); }, nullptr);                             \
    }                                                                                                          \
    static_assert(true, "")

// The optional export of a discoverer factory, made by default construction.
#define TAVIN_DISCOVERER_FACTORY_PLUGIN(Factory_class)                                                          \
    TAVIN_PLUGIN_EXPORT ::tavin::res::Discoverer_factory* create_discoverer_factory() noexcept {               \
        return ::tavin::cmp::detail::guard_plugin_export<::tavin::res::Discoverer_factory*>(                   \
            "create_discoverer_factory", [] { return new Factory_class(); }, nullptr);                         \
    }                                                                                                          \
    static_assert(true, "")
