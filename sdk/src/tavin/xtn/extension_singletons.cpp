/*
 * Fills the pair of singletons handed to an extension: the logger from its own accessor, the
 * application information through a function pointer registered beforehand with
 * set_application_info_source.
 */
#include "tavin/xtn/extension_singletons.h"

#include <atomic>

#include "tavin/core/exception.h"
#include "tavin/log/logger.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/log/singleton_created.h"

namespace tavin::xtn {
namespace {

// constinit makes this null before any dynamic initialization, so a source registered while
// libraries load is not overwritten later.
constinit std::atomic<Application_info_source> application_info_source{nullptr};

// A source that was not registered fails in check_pointer here; one that yields null fails in the
// constructor's own check.
std::shared_ptr<util::app::Application_info> application_info_from_source() {
    const auto source = check_pointer(application_info_source.load());
    return source();
}

} // namespace

void set_application_info_source(Application_info_source source) noexcept { application_info_source = source; }

Extension_singletons::Extension_singletons()
    : logger(check_pointer(log::Logger_singleton::instance())),
      application_info(check_pointer(application_info_from_source())) {
    const Text owner("tavin::xtn::Extension_singletons");
    log::log_if_created(logger, owner, "tavin::log::Logger");
    log::log_if_created(application_info, owner, "tavin::util::app::Application_info");
}

} // namespace tavin::xtn
