/*
 * Hands out the shared Application_info through one slot, on which both accessors work.
 */
#include "tavin/util/app/application_info_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/util/app/application_info.h"

namespace tavin::util::app {
namespace {

// Constant initialisation makes the slot usable from other static initialisers, whatever their
// order.
constinit Singleton_slot<Application_info> slot;

} // namespace

std::shared_ptr<Application_info> Application_info_singleton::instance() {
    return slot.instance([] { return std::make_shared<Application_info>(); });
}

std::shared_ptr<Application_info> Application_info_singleton::peek() { return slot.peek(); }

} // namespace tavin::util::app
