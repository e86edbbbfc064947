/*
 * Holds the process's recording manager in one slot, which creates it on demand with the default
 * local clock.
 */
#include "tavin/util/rec/recording_manager_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/util/rec/recording_manager.h"

namespace tavin::util::rec {
namespace {

// Initialised at compile time, hence usable while other static objects are still being
// constructed.
constinit Singleton_slot<Recording_manager> slot;

} // namespace

std::shared_ptr<Recording_manager> Recording_manager_singleton::instance() {
    return slot.instance([] { return std::make_shared<Recording_manager>(); });
}

std::shared_ptr<Recording_manager> Recording_manager_singleton::peek() { return slot.peek(); }

} // namespace tavin::util::rec
