/*
 * Turns a file system path into entries of a component factory registry. The walk hands every path
 * that is not a directory to load_plugin, which filters by file type and suffix, opens the
 * library, compares its interface and only then lets register_library call further into it. Within
 * register_library the singletons are handed over first, then the component info is read, then the
 * factories are added. A std::exception from opening or registering a library ends in load_plugin
 * as a log entry, so the walk goes on with the next file.
 */
#include "tavin/cmp/plugin_manager.h"

#include <set>
#include <string>

#include <boost/dll/library_info.hpp>

#include "tavin/cmp/component_factory_registry.h"
#include "tavin/cmp/pimpl/create_plugin_component.h"
#include "tavin/cmp/pimpl/plugin_library.h"
#include "tavin/cmp/pimpl/plugin_object_deleter.h"
#include "tavin/cmp/plugin_exports.h"
#include "tavin/cmp/plugin_singletons.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/res/discoverer_factory.h"

namespace tavin::cmp {

namespace fs = std::filesystem;

namespace {

const char* const channel = "tavin::cmp::Plugin_manager";
const char* const library_suffix = ".so";

void log_debug(const Text& text) { log::Entry(log::Severity::Debug).write(prefix_message(Text(channel), text)); }

// Looks up all four required exports before calling one, so get_version runs only in a library
// that has the full set. The version must be equal: a newer plug-in is refused just like an older
// one.
bool exports_interface(const pimpl::Plugin_library& library) {
    for (const char* name :
         {"get_version", "set_singletons", "get_component_info", "create_plugin_component_implementation"})
        if (!library.has(name)) return false;
    return library.get<plugin_export::Get_version>("get_version")() == plugin_interface_version;
}

void register_library(const pimpl::Plugin_library_ref& library, Component_factory_registry& registry) {
    {
        // The plug-in receives the address of this local object, which is gone when the block
        // ends. It must copy the shared pointers it wants to keep during the set_singletons call.
        const Plugin_singletons singletons;
        library->get<plugin_export::Set_singletons>("set_singletons")(&singletons);
    }
    const auto* described = library->get<plugin_export::Get_component_info>("get_component_info")();
    // Copied by value, so the registrations below do not depend on the storage the plug-in
    // returned a pointer to.
    const Component_info info = *check_pointer(described);
    const pimpl::Create_plugin_component factory(library);
    registry.add(info, [factory] { return factory(); });
    // This export and the next are optional, so they are probed here and their absence does not
    // reject the plug-in. Each lambda holds its own copy of the factory.
    if (library->has("create_discovered_plugin_component_implementation"))
        registry.add_discovered(info, [factory](const Property_id_to_value_map& values) { return factory(values); });
    if (library->has("create_discoverer_factory")) {
        auto* made = library->get<plugin_export::Create_discoverer_factory>("create_discoverer_factory")();
        if (made == nullptr) throw_invalid_pointer();
        registry.add_discoverer_factory(pimpl::adopt_plugin_object(made, library));
    }
}

void walk(const fs::path& path, Component_factory_registry& registry, std::set<fs::path>& visited) {
    // A path that does not exist is no directory either; it reaches load_plugin, whose regular
    // file test drops it.
    if (!fs::is_directory(path)) {
        Plugin_manager::load_plugin(path, registry);
        return;
    }
    // Recorded before descending: a link inside a directory that points back to it resolves to a
    // path already in the set, and the walk returns.
    if (!visited.insert(fs::canonical(path)).second) return;
    for (const auto& entry : fs::directory_iterator(path)) walk(entry.path(), registry, visited);
}

} // namespace

void Plugin_manager::load_path(const fs::path& path, Component_factory_registry& registry) {
    std::set<fs::path> visited;
    walk(path, registry, visited);
}

void Plugin_manager::load_plugin(const fs::path& path, Component_factory_registry& registry) {
    // Only the last extension counts: "a.so" passes, while "a.so.1" has the extension ".1" and is
    // skipped.
    if (!fs::is_regular_file(path) || path.extension().string() != library_suffix) return;
    // Declared outside the try block: an exception thrown by the plug-in's
    // code has its type, what() and destructor in the library, so the
    // library must stay loaded until the handler is done with it.
    pimpl::Plugin_library_ref library;
    try {
        // Refuses files that are not shared libraries of this platform and
        // processor before anything of them is loaded.
        boost::dll::library_info header(boost::dll::fs::path(path.native()), true);
        log_debug(format(Text::format("Loading plugin \"%s\"."), path.string()));
        library = std::make_shared<const pimpl::Plugin_library>(path);
        if (!exports_interface(*library)) {
            log_debug(format(Text::format("Plugin does not support current version: \"%s\""), path.string()));
            return;
        }
        register_library(library, registry);
    } catch (const std::exception& exception) {
        log_debug(format(Text::format("Exception while loading plugin \"%s\": %s"), path.string(), exception.what()));
    }
}

} // namespace tavin::cmp
