#pragma once
// tavin::xtn::Extension_with_discoverer_factory: the interface behind the
// capability "discoverer_factory".

#include <memory>

namespace tavin::res {
class Discoverer_factory;
}

namespace tavin::xtn {

class Extension_with_discoverer_factory {
public:
    virtual ~Extension_with_discoverer_factory();

    // Asked once, while the extensions are loaded; null contributes nothing.
    virtual std::shared_ptr<res::Discoverer_factory> get_discoverer_factory() = 0;
};

} // namespace tavin::xtn
