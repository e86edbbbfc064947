#include "tavin/xtn/transformer_factory_registry.h"

#include "tavin/tsf/transformer_factory.h"
#include "tavin/xtn/detail/collect_factories.h"
#include "tavin/xtn/extension_with_transformer_factory.h"

namespace tavin::xtn {

Transformer_factory_registry::Transformer_factory_registry(const Extension_list& extensions)
    : factories_(detail::collect_factories(extensions, transformer_factory_capability, "transformer",
                                           &Extension_with_transformer_factory::get_transformer_factory)) {}

Transformer_factory_registry::~Transformer_factory_registry() = default;

} // namespace tavin::xtn
