#pragma once
// tavin::xtn::Runnable_factory_registry: the runnable factories of the
// loaded extensions, in load order, and the runnables each has made. Each
// index of a factory is made once; every later call hands out the same
// object, so a service's runnable is started, stopped and started again on
// one object.
//
// Thread-safe: create_runnables holds the registry's mutex for the whole
// call, the factories' code and the predicate included, which therefore
// must not call back into the registry. Exceptions of extension code pass
// through, releasing the mutex.

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tavin/xtn/extension.h"

namespace tavin::xtn {

class Extension_runnable;
struct Runnable_factory_entry;

class Runnable_factory_registry {
public:
    using Predicate = std::function<bool(const Extension_runnable&)>;

    // Takes the factory of every extension with the capability
    // "runnable_factory" (errors are logged, see Extension_manager).
    explicit Runnable_factory_registry(const Extension_list& extensions);
    ~Runnable_factory_registry();

    Runnable_factory_registry(const Runnable_factory_registry&) = delete;
    Runnable_factory_registry& operator=(const Runnable_factory_registry&) = delete;

    // Asks every factory for its count, makes the runnables of the indexes
    // not made yet and returns, in factory and index order, those the
    // predicate accepts. An index the factory leaves null is logged at
    // Error "Unable to get valid extension runnable from factory." and
    // asked again on the next call; slots at and beyond a shrunken count
    // are dropped.
    std::vector<std::shared_ptr<Extension_runnable>> create_runnables(const Predicate& accept);

private:
    std::mutex mutex_;
    std::vector<std::unique_ptr<Runnable_factory_entry>> entries_;
};

} // namespace tavin::xtn
