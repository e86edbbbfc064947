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
#include "tavin/util/rec/recording_manager_singleton.h"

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

// Each singleton is checked right after it is taken: the period timer holds
// the thread pool, so checking the pool after the timer was taken would
// never see that the pool was made just now.
Plugin_singletons::Plugin_singletons() {
    logger = check_pointer(log::Logger_singleton::instance());
    log_if_created(logger, "tavin::log::Logger");
    io_service_context = check_pointer(ext::bst::asio::Io_service_context_singleton::instance());
    if (io_service_context.use_count() == 1) {
        log_if_created(io_service_context, "tavin::ext::bst::asio::Io_service_context");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    period_timer = check_pointer(util::Period_timer_singleton::instance());
    log_if_created(period_timer, "tavin::util::Period_timer");
    recording_manager = check_pointer(util::rec::Recording_manager_singleton::instance());
    log_if_created(recording_manager, "tavin::util::rec::Recording_manager");
}

} // namespace tavin::cmp
