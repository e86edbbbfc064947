#pragma once
// tavin::xtn::Discoverer_factory_registry: the discoverer factories of the
// loaded extensions, in load order.
//
// Thread-safe: create_discoverers holds the registry's mutex for the whole
// call, the factories' code included, which therefore must not call back
// into the registry. Exceptions of extension code pass through, releasing
// the mutex.

#include <memory>
#include <mutex>
#include <vector>

#include "tavin/xtn/extension.h"

namespace tavin::res {
class Discoverer;
class Discoverer_factory;
} // namespace tavin::res

namespace tavin::xtn {

class Discoverer_factory_registry {
public:
    // Takes the factory of every extension with the capability
    // "discoverer_factory" (errors are logged, see Extension_manager).
    explicit Discoverer_factory_registry(const Extension_list& extensions);
    ~Discoverer_factory_registry();

    Discoverer_factory_registry(const Discoverer_factory_registry&) = delete;
    Discoverer_factory_registry& operator=(const Discoverer_factory_registry&) = delete;

    // New discoverers from every factory, in factory order.
    std::vector<std::shared_ptr<res::Discoverer>> create_discoverers();

private:
    std::mutex mutex_;
    std::vector<std::shared_ptr<res::Discoverer_factory>> factories_;
};

} // namespace tavin::xtn
