/*
 * Answers factory lookups from two stores, a replaceable plug-in registry and a list of built-ins
 * that only grows until destruction. Loading builds a whole registry and swaps it in, while the
 * built-ins stay as they are. Lookups that search both stores do so under one shared lock, so a
 * result never mixes two plug-in loads. Discovered components and discoverers come from the
 * plug-in registry alone.
 */
#include "tavin/cmp/component_manager.h"

#include <mutex>

#include "tavin/cmp/component.h"
#include "tavin/core/singleton_slot.h"

namespace tavin::cmp {

namespace {

Singleton_slot<Component_manager>& instance_slot() {
    static Singleton_slot<Component_manager> slot;
    return slot;
}

} // namespace

Component_manager::Component_manager() : Component_manager(&Component_factory_registry::create_from_paths) {}

// Starts with an empty registry, not a null one, because the lookups dereference the pointer
// without a check.
Component_manager::Component_manager(Registry_builder builder)
    : builder_(std::move(builder)), plugin_registry_(std::make_unique<Component_factory_registry>()) {}

Component_manager::~Component_manager() {
    built_in_registry_.clear();
    plugin_registry_.reset();
}

std::shared_ptr<Component_manager> Component_manager::get_instance() {
    return instance_slot().instance([] { return std::make_shared<Component_manager>(); });
}

void Component_manager::register_built_in_component(const Component_info& info, Component_factory factory) {
    std::unique_lock lock(mutex_);
    built_in_registry_.push_back({info, std::move(factory)});
}

void Component_manager::load_plugins(const std::vector<std::filesystem::path>& paths) {
    std::unique_ptr<Component_factory_registry> old;
    {
        std::unique_lock lock(mutex_);
        // Runs under the exclusive lock, so the builder must not call back into this manager: the
        // mutex is not recursive. A throw here leaves before the swap.
        auto registry = builder_(paths);
        // A null result counts as loading nothing, which keeps the pointer non-null.
        if (!registry) registry = std::make_unique<Component_factory_registry>();
        old = std::exchange(plugin_registry_, std::move(registry));
        old.reset();
    }
}

Component_manager::Entries Component_manager::find_factories(const Component_info_predicate& predicate) const {
    if (!predicate) throw std::bad_function_call();
    std::shared_lock lock(mutex_);
    auto found = plugin_registry_->find(predicate);
    for (const auto& entry : built_in_registry_)
        if (predicate(entry.info)) found.push_back(entry);
    return found;
}

std::shared_ptr<Component> Component_manager::create_component(const Component_info_predicate& predicate) const {
    if (!predicate) throw std::bad_function_call();
    const Component_factory_entry* match = nullptr;
    Component_factory factory;
    {
        std::shared_lock lock(mutex_);
        for (const auto& entry : plugin_registry_->entries())
            if (predicate(entry.info)) {
                match = &entry;
                break;
            }
        // Built-ins are scanned only without a plug-in match, so when both stores hold a matching
        // class the plug-in one is made.
        if (!match)
            for (const auto& entry : built_in_registry_)
                if (predicate(entry.info)) {
                    match = &entry;
                    break;
                }
        if (!match) return nullptr;
        // A copy: the factory runs outside the lock, while the lists may change.
        factory = match->factory;
    }
    // The entry behind match may be gone once the lock is released, so only the copy is used; an
    // empty one throws std::bad_function_call.
    return factory();
}

std::shared_ptr<Component> Component_manager::create_discovered_component(const std::string& class_name,
                                                                          const Property_id_to_value_map& values) const {
    std::shared_lock lock(mutex_);
    return plugin_registry_->create_discovered(class_name, values);
}

Discoverer_list Component_manager::create_discoverers() const {
    std::shared_lock lock(mutex_);
    return plugin_registry_->create_discoverers();
}

Component_manager::Entries Component_manager::get_component_infos() const {
    std::shared_lock lock(mutex_);
    // auto makes a copy here, so appending the built-ins leaves the registry unchanged.
    auto entries = plugin_registry_->entries();
    entries.insert(entries.end(), built_in_registry_.begin(), built_in_registry_.end());
    return entries;
}

} // namespace tavin::cmp
