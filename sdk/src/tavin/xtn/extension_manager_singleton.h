#pragma once
// Accessor of the process-wide xtn::Extension_manager.

#include <memory>

namespace tavin::xtn {

class Extension_manager;

class Extension_manager_singleton {
public:
    // The living manager, or a new, empty one. Thread-safe.
    static std::shared_ptr<Extension_manager> instance();
    // The living manager, or an empty pointer; never creates one. Thread-safe.
    static std::shared_ptr<Extension_manager> peek();
};

} // namespace tavin::xtn
