#include "tavin/xtn/extension_singletons.h"

#include "tavin/core/exception.h"
#include "tavin/log/logger.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/log/singleton_created.h"
#include "tavin/util/app/application_info.h"
#include "tavin/util/app/application_info_singleton.h"

namespace tavin::xtn {

Extension_singletons::Extension_singletons()
    : logger(check_pointer(log::Logger_singleton::instance())),
      application_info(check_pointer(util::app::Application_info_singleton::instance())) {
    const Text owner("tavin::xtn::Extension_singletons");
    log::log_if_created(logger, owner, "tavin::log::Logger");
    log::log_if_created(application_info, owner, "tavin::util::app::Application_info");
}

} // namespace tavin::xtn
