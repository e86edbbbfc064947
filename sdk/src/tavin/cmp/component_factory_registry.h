#pragma once
// tavin::cmp::Component_factory_registry: the factories of one load of
// component plug-in libraries: ordinary factories in registration order,
// factories of discovered components (components that stand for a device
// found by discovery) by class name, and discoverer factories.
//
// Not thread-safe: the component manager guards it with its lock.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/component_factory_entry.h"

namespace tavin::res {
class Discoverer;
class Discoverer_factory;
} // namespace tavin::res

namespace tavin::cmp {

class Property_id_to_value_map;

using Component_info_predicate = std::function<bool(const Component_info&)>;
using Discovered_component_factory = std::function<std::shared_ptr<Component>(const Property_id_to_value_map&)>;
using Discoverer_list = std::vector<std::shared_ptr<res::Discoverer>>;

class Component_factory_registry {
public:
    using Entries = std::vector<Component_factory_entry>;

    Component_factory_registry();
    // Releases the discoverer factories, then the discovered-component
    // factories, then the entries.
    ~Component_factory_registry();
    Component_factory_registry(const Component_factory_registry&) = delete;
    Component_factory_registry& operator=(const Component_factory_registry&) = delete;

    // Loads the component plug-in libraries found under the paths (files
    // and directory trees, in list order) into a new registry. An error
    // reading a path propagates; no registry is made then.
    static std::unique_ptr<Component_factory_registry> create_from_paths(
        const std::vector<std::filesystem::path>& paths);

    // Appends an entry; no duplicate check.
    void add(const Component_info& info, Component_factory factory);
    // Copies of the entries whose description satisfies the predicate, in
    // registration order. An empty predicate throws std::bad_function_call.
    Entries find(const Component_info_predicate& predicate) const;

    // Registers the factory under the class name; when the name is present
    // the earlier factory stays.
    void add_discovered(const Component_info& info, Discovered_component_factory factory);
    // Appends; an empty pointer throws Invalid_pointer.
    void add_discoverer_factory(std::shared_ptr<res::Discoverer_factory> factory);

    // Calls the discovered-component factory of the class name. An unknown
    // name writes a diagnostic to standard output and throws
    // std::out_of_range.
    std::shared_ptr<Component> create_discovered(const std::string& class_name,
                                                 const Property_id_to_value_map& values) const;
    // The discoverers of every discoverer factory, in registration order.
    Discoverer_list create_discoverers() const;

    const Entries& entries() const noexcept { return entries_; }

private:
    Entries entries_;
    std::map<std::string, Discovered_component_factory> discovered_factories_;
    std::vector<std::shared_ptr<res::Discoverer_factory>> discoverer_factories_;
};

} // namespace tavin::cmp
