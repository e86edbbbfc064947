// The plug-in half of the registry: making a registry from the component
// plug-in libraries found under a list of paths. The library loader is not
// part of this build yet, so a non-empty path list is refused with an
// error (the component manager then keeps its registry) instead of being
// reported as loaded.

#include <stdexcept>

#include "tavin/cmp/component_factory_registry.h"

namespace tavin::cmp {

std::unique_ptr<Component_factory_registry> Component_factory_registry::create_from_paths(
    const std::vector<std::filesystem::path>& paths) {
    if (!paths.empty()) throw std::runtime_error("Component plug-in libraries cannot be loaded by this build.");
    return std::make_unique<Component_factory_registry>();
}

} // namespace tavin::cmp
