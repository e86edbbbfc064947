#include "tavin/cmp/plugin_singletons.h"

#include <chrono>
#include <thread>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/entry.h"
#include "tavin/log/logger.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/util/period_timer.h"
#include "tavin/util/period_timer_singleton.h"
#include "tavin/util/rec/recording_manager.h"

namespace tavin::cmp {

namespace {

template <typename T>
void log_if_created(const std::shared_ptr<T>& singleton, const char* class_name) {
    if (singleton.use_count() != 1) return;
    log::Entry(log::Severity::Debug)
        .write(prefix_message(Text("tavin::cmp::Plugin_singletons"),
                              format(Text::format("%s singleton created."), class_name)));
}

} // namespace

Plugin_singletons::Plugin_singletons()
    : logger(check_pointer(log::Logger_singleton::instance())),
      io_service_context(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())),
      period_timer(check_pointer(util::Period_timer_singleton::instance())),
      recording_manager(check_pointer(util::rec::Recording_manager::create())) {
    log_if_created(logger, "tavin::log::Logger");
    log_if_created(io_service_context, "tavin::ext::bst::asio::Io_service_context");
    if (io_service_context.use_count() == 1) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    log_if_created(period_timer, "tavin::util::Period_timer");
    log_if_created(recording_manager, "tavin::util::rec::Recording_manager");
}

} // namespace tavin::cmp
