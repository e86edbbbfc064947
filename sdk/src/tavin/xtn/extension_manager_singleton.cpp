/*
 * Keeps the process-wide extension manager in one slot: instance supplies a maker for when none is
 * living, while peek only looks.
 */
#include "tavin/xtn/extension_manager_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/xtn/extension_manager.h"

namespace tavin::xtn {
namespace {

// Constant initialisation makes the slot usable from other files' static initialisers, whatever
// their order.
constinit Singleton_slot<Extension_manager> slot;

} // namespace

std::shared_ptr<Extension_manager> Extension_manager_singleton::instance() {
    return slot.instance([] { return std::make_shared<Extension_manager>(); });
}

std::shared_ptr<Extension_manager> Extension_manager_singleton::peek() { return slot.peek(); }

} // namespace tavin::xtn
