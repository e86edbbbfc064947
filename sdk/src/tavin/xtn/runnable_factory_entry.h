#pragma once
// tavin::xtn::Runnable_factory_entry: one runnable factory of an extension
// with the runnables it has made so far, one slot per index (null until
// made). Owned by xtn::Runnable_factory_registry, used under its mutex.

#include <memory>
#include <vector>

namespace tavin::xtn {

class Extension_runnable;
class Runnable_factory;

struct Runnable_factory_entry {
    // A null factory throws Invalid_pointer.
    explicit Runnable_factory_entry(std::shared_ptr<Runnable_factory> factory_);

    std::shared_ptr<Runnable_factory> factory;
    std::vector<std::shared_ptr<Extension_runnable>> runnables;
};

} // namespace tavin::xtn
