#include "tavin/util/app/application_info_singleton.h"

#include "tavin/core/singleton_slot.h"
#include "tavin/util/app/application_info.h"
#include "tavin/xtn/extension_singletons.h"

namespace tavin::util::app {
namespace {

constinit Singleton_slot<Application_info> slot;

// Extensions receive the application information through the extension
// layer's singletons, which cannot name this accessor.
[[maybe_unused]] const bool passed_to_extensions =
    (xtn::set_application_info_source(&Application_info_singleton::instance), true);

} // namespace

std::shared_ptr<Application_info> Application_info_singleton::instance() {
    return slot.instance([] { return std::make_shared<Application_info>(); });
}

std::shared_ptr<Application_info> Application_info_singleton::peek() { return slot.peek(); }

} // namespace tavin::util::app
