#pragma once
// tavin::xtn::Extension_with_transformer_factory: the interface behind the
// capability "transformer_factory".

#include <memory>

namespace tavin::tsf {
class Transformer_factory;
}

namespace tavin::xtn {

class Extension_with_transformer_factory {
public:
    virtual ~Extension_with_transformer_factory();

    // Asked once, while the extensions are loaded; null contributes nothing.
    virtual std::shared_ptr<tsf::Transformer_factory> get_transformer_factory() = 0;
};

} // namespace tavin::xtn
