#include "tavin/gui/app/process_singletons.h"

#include "tavin/core/cleaner.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/log/logger_singleton.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/period_timer_singleton.h"
#include "tavin/util/rec/recording_manager_singleton.h"
#include "tavin/xtn/extension_singletons.h"
#include "tavin/xtn/extension_manager_singleton.h"

namespace tavin::gui::app {
namespace {

// Extensions receive the application information through a lower layer's
// singleton record, which cannot name its accessor: it is passed down
// here, when the library loads.
[[maybe_unused]] const bool passed_down =
    (xtn::set_application_info_source(&util::app::Application_info_singleton::instance), true);

} // namespace

std::vector<Singleton_entry> process_singletons() {
    return {
        make_singleton_entry<Cleaner>("tavin::Cleaner"),
        make_singleton_entry<log::Logger_singleton>("tavin::log::Logger_singleton"),
        make_singleton_entry<ext::bst::asio::Io_service_context_singleton>(
            "tavin::ext::bst::asio::Io_service_context_singleton"),
        make_singleton_entry<xtn::Extension_manager_singleton>("tavin::xtn::Extension_manager_singleton"),
        make_singleton_entry<util::Period_timer_singleton>("tavin::util::Period_timer_singleton"),
        make_singleton_entry<util::app::Application_info_singleton>("tavin::util::app::Application_info_singleton"),
        // Last, so it goes first: before the pool that runs it.
        make_singleton_entry<util::rec::Recording_manager_singleton>("tavin::util::rec::Recording_manager_singleton"),
    };
}

} // namespace tavin::gui::app
