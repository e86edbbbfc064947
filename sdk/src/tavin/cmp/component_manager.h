#pragma once
// tavin::cmp::Component_manager: the process-wide registry of component
// factories. Given the type name of a pipeline component it makes a new
// instance: plug-in factories are asked first, built-in factories second,
// so a plug-in class shadows a built-in of the same name.
//
// The manager is a process singleton held weakly: it lives while somebody
// holds it, and a request after the last holder let go makes a fresh,
// empty one.
//
// Thread-safe. Registration and plug-in loading take the lock exclusively,
// lookups shared. create_component calls the factory outside the lock, so
// constructors may use the manager; create_discovered_component and
// create_discoverers call plug-in code under the shared lock, which must
// therefore not register or load.

#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "tavin/cmp/component_factory_registry.h"

namespace tavin::cmp {

class Component_manager {
public:
    using Entries = Component_factory_registry::Entries;
    // Makes the plug-in registry from a list of paths.
    using Registry_builder =
        std::function<std::unique_ptr<Component_factory_registry>(const std::vector<std::filesystem::path>&)>;

    // Plug-in libraries are loaded with Component_factory_registry::create_from_paths.
    Component_manager();
    // Plug-in registries are made by the given builder.
    explicit Component_manager(Registry_builder builder);
    // Releases the built-ins, then the plug-in registry.
    ~Component_manager();
    Component_manager(const Component_manager&) = delete;
    Component_manager& operator=(const Component_manager&) = delete;

    // The living process manager, or a new one when nobody holds it.
    static std::shared_ptr<Component_manager> get_instance();

    // Appends a built-in factory; registering a class twice keeps both.
    void register_built_in_component(const Component_info& info, Component_factory factory);

    // Replaces the plug-in registry by one made from the paths (an empty
    // list removes every plug-in factory). The new registry is complete
    // before the old one goes, so a library in both stays loaded. When
    // making it throws, the old registry stays and the error propagates.
    void load_plugins(const std::vector<std::filesystem::path>& paths);

    // Matching plug-in entries, then matching built-ins, each in
    // registration order. An empty predicate throws std::bad_function_call.
    Entries find_factories(const Component_info_predicate& predicate) const;

    // Calls the first matching factory (outside the lock) and returns its
    // component; empty when nothing matches. Exceptions of the factory
    // propagate.
    std::shared_ptr<Component> create_component(const Component_info_predicate& predicate) const;

    // Makes a discovered component of a plug-in class from its values; an
    // unknown class throws std::out_of_range (see the registry).
    std::shared_ptr<Component> create_discovered_component(const std::string& class_name,
                                                           const Property_id_to_value_map& values) const;

    // The discoverers of every plug-in discoverer factory.
    Discoverer_list create_discoverers() const;

    // Every plug-in entry, then every built-in entry.
    Entries get_component_infos() const;

private:
    mutable std::shared_mutex mutex_;
    const Registry_builder builder_;
    std::unique_ptr<Component_factory_registry> plugin_registry_;
    Entries built_in_registry_;
};

} // namespace tavin::cmp
