/*
 * Keeps the factories collected at construction and has them append their kinds to one shared list
 * on the first get_entries.
 */
#include "tavin/xtn/transformer_factory_registry.h"

#include "tavin/tsf/transformer_factory.h"
#include "tavin/xtn/detail/collect_factories.h"
#include "tavin/xtn/extension_with_transformer_factory.h"

namespace tavin::xtn {

Transformer_factory_registry::Transformer_factory_registry(const Extension_list& extensions)
    : factories_(detail::collect_factories(extensions, transformer_factory_capability, "transformer",
                                           &Extension_with_transformer_factory::get_transformer_factory)) {}

// Members are destroyed in reverse order of declaration, so the kinds go before the registry's
// references to the factories that appended them.
Transformer_factory_registry::~Transformer_factory_registry() = default;

const tsf::Transformer_factory_entries& Transformer_factory_registry::get_entries() {
    std::lock_guard lock(entries_mutex_);
    if (!entries_filled_) {
        // Set first: asking again after a throw would append the kinds twice.
        entries_filled_ = true;
        for (const auto& factory : factories_) factory->add_entries(entries_);
    }
    // The reference outlives the lock, which works because the list is not changed after its
    // single filling.
    return entries_;
}

} // namespace tavin::xtn
