// The plug-in half of the registry: making a registry from the component
// plug-in libraries found under a list of paths.

#include "tavin/cmp/component_factory_registry.h"
#include "tavin/cmp/plugin_manager.h"

namespace tavin::cmp {

std::unique_ptr<Component_factory_registry> Component_factory_registry::create_from_paths(
    const std::vector<std::filesystem::path>& paths) {
    auto registry = std::make_unique<Component_factory_registry>();
    for (const auto& path : paths) Plugin_manager::load_path(path, *registry);
    return registry;
}

} // namespace tavin::cmp
