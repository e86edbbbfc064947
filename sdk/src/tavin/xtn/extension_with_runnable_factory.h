#pragma once
// tavin::xtn::Extension_with_runnable_factory: the interface behind the
// capability "runnable_factory".

#include <memory>

namespace tavin::xtn {

class Runnable_factory;

class Extension_with_runnable_factory {
public:
    virtual ~Extension_with_runnable_factory();

    // Asked once, while the extensions are loaded; null contributes nothing.
    virtual std::shared_ptr<Runnable_factory> get_runnable_factory() = 0;
};

} // namespace tavin::xtn
