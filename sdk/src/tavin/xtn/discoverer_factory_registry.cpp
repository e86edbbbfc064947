/*
 * Gathers discoverer factories from the loaded extensions once, at construction, and asks them for
 * new discoverers on each call. Factories and discoverers both carry an owner that keeps the
 * extension's library loaded.
 */
#include "tavin/xtn/discoverer_factory_registry.h"

#include "tavin/res/discoverer.h"
#include "tavin/res/discoverer_factory.h"
#include "tavin/xtn/detail/collect_factories.h"
#include "tavin/xtn/extension_with_discoverer_factory.h"

namespace tavin::xtn {

Discoverer_factory_registry::Discoverer_factory_registry(const Extension_list& extensions)
    : factories_(detail::collect_factories(extensions, discoverer_factory_capability, "discoverer",
                                           &Extension_with_discoverer_factory::get_discoverer_factory)) {}

Discoverer_factory_registry::~Discoverer_factory_registry() = default;

std::vector<std::shared_ptr<res::Discoverer>> Discoverer_factory_registry::create_discoverers() {
    std::vector<std::shared_ptr<res::Discoverer>> discoverers;
    std::lock_guard lock(mutex_);
    for (const auto& factory : factories_) {
        // Factories append to one shared vector, so this marks where the new ones begin: with 2
        // discoverers present and 3 added, only indices 2 to 4 are tied to this factory.
        const auto first = discoverers.size();
        factory->create_discoverers(discoverers);
        for (auto i = first; i < discoverers.size(); ++i)
            discoverers[i] = detail::keep_loaded(std::move(discoverers[i]), factory);
    }
    return discoverers;
}

} // namespace tavin::xtn
