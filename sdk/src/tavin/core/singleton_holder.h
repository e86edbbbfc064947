#pragma once
// tavin::Singleton_holder: keeps the process singletons alive for the whole
// run. The entry point builds it before anything else and destroys it last.
// It acquires, in this order, the cleaner, the logger, the thread pool, the
// extension manager, the period timer and the application information,
// releases them in reverse order, and then reports on standard output each
// one that somebody still holds:
//
//   Error: tavin::util::Period_timer_singleton use count is not zero but 2.
//
// Main thread only.

#include "tavin/core/basic_singleton_holder.h"

namespace tavin {

class Singleton_holder : public Basic_singleton_holder {
public:
    // A singleton that cannot be made throws; those made before it are
    // released and the report runs.
    Singleton_holder();
};

} // namespace tavin
