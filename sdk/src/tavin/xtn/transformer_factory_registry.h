#pragma once
// tavin::xtn::Transformer_factory_registry: the transformer factories of
// the loaded extensions, in load order. Read-only after it is built, so
// readers on any thread need no lock.

#include <memory>
#include <vector>

#include "tavin/xtn/extension.h"

namespace tavin::tsf {
class Transformer_factory;
}

namespace tavin::xtn {

class Transformer_factory_registry {
public:
    // Takes the factory of every extension with the capability
    // "transformer_factory" (errors are logged, see Extension_manager).
    explicit Transformer_factory_registry(const Extension_list& extensions);
    ~Transformer_factory_registry();

    Transformer_factory_registry(const Transformer_factory_registry&) = delete;
    Transformer_factory_registry& operator=(const Transformer_factory_registry&) = delete;

    const std::vector<std::shared_ptr<tsf::Transformer_factory>>& get_factories() const noexcept {
        return factories_;
    }

private:
    std::vector<std::shared_ptr<tsf::Transformer_factory>> factories_;
};

} // namespace tavin::xtn
