/*
 * Keeps three separate stores and serves each in its own way: a predicate scan over the ordered
 * entries, a keyed search for discovered components, and a pass over the discoverer factories.
 * Registration fills them one item at a time; the lookups are const and leave them unchanged. No
 * call takes a lock, so the owner must keep registration and lookups apart.
 */
#include "tavin/cmp/component_factory_registry.h"

#include <iostream>

#include "tavin/cmp/component.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/core/exception.h"
#include "tavin/res/discoverer_factory.h"

namespace tavin::cmp {

Component_factory_registry::Component_factory_registry() = default;

// Clearing explicitly keeps the release order fixed even if the member declarations are reordered.
Component_factory_registry::~Component_factory_registry() {
    discoverer_factories_.clear();
    discovered_factories_.clear();
    entries_.clear();
}

void Component_factory_registry::add(const Component_info& info, Component_factory factory) {
    entries_.push_back({info, std::move(factory)});
}

Component_factory_registry::Entries Component_factory_registry::find(const Component_info_predicate& predicate) const {
    // Checked up front because a registry without entries would never call the predicate and would
    // hide the error.
    if (!predicate) throw std::bad_function_call();
    Entries found;
    for (const auto& entry : entries_)
        if (predicate(entry.info)) found.push_back(entry);
    return found;
}

void Component_factory_registry::add_discovered(const Component_info& info, Discovered_component_factory factory) {
    discovered_factories_.try_emplace(info.class_name(), std::move(factory));
}

void Component_factory_registry::add_discoverer_factory(std::shared_ptr<res::Discoverer_factory> factory) {
    discoverer_factories_.push_back(check_pointer(std::move(factory)));
}

std::shared_ptr<Component> Component_factory_registry::create_discovered(const std::string& class_name,
                                                                         const Property_id_to_value_map& values) const {
    const auto found = discovered_factories_.find(class_name);
    if (found == discovered_factories_.end()) {
        std::cout << "The factory of a discovered component must never be missing: build the component plug-in "
                     "with the DISCOVERABLE keyword.\n"
                  << "component_id: " << class_name << '\n';
        for (const auto& [name, factory] : discovered_factories_) std::cout << "  keys: " << name << '\n';
        std::cout.flush();
        // Throws std::out_of_range, since the find above has just missed this name; the factory
        // call is not reached.
        return discovered_factories_.at(class_name)(values);
    }
    return found->second(values);
}

Discoverer_list Component_factory_registry::create_discoverers() const {
    Discoverer_list discoverers;
    for (const auto& factory : discoverer_factories_) factory->create_discoverers(discoverers);
    return discoverers;
}

} // namespace tavin::cmp
