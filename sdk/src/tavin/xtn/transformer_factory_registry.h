#pragma once
// tavin::xtn::Transformer_factory_registry: the transformer factories of
// the loaded extensions, in load order, and the transformer kinds they
// offer. The factory list is read-only after construction. The kinds are
// asked of the factories once, on the first get_entries, under the kinds'
// mutex; from then on they do not change, so readers need no lock.
//
// The extension manager releases this registry before the extensions, so
// the kinds' functions, whose code lives in the extension libraries, go
// while their libraries are loaded.

#include <memory>
#include <mutex>
#include <vector>

#include "tavin/tsf/transformer_factory_entry.h"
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

    // The kinds of every factory, factories in load order, each factory's
    // kinds in the order it appends them. The first call asks the factories
    // (add_entries, which must not call back into the transformer
    // framework); later calls, also on other threads, wait for it and then
    // return the same list. Asked once only: a factory that throws ends the
    // filling, its exception passes to this first caller, and the kinds
    // appended before it stay. Thread-safe.
    const tsf::Transformer_factory_entries& get_entries();

private:
    std::vector<std::shared_ptr<tsf::Transformer_factory>> factories_;
    std::mutex entries_mutex_;  // guards the filling of entries_
    bool entries_filled_ = false;
    tsf::Transformer_factory_entries entries_;
};

} // namespace tavin::xtn
