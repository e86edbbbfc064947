// Entry point of Qelvane: the operator's application and the SDK runtime
// in one executable.
//
// Start-up runs in this order: the check that every schema file and
// extension registered itself before main (a link that dropped generated
// code shows here, before any message is built, parsed or converted), the
// holder of the process singletons first
// (destroyed last, on every return path), the window title, then the
// program options, which may end the program early (help, version, key
// generation, parse errors). Then the services: the presentation-layer
// connector, the system guid, the services controller with the services the
// options ask for, and the application's own client connection to them.
// Until the user interface takes over, the program then waits for SIGINT or
// SIGTERM and stops the client and the services in that order.

#include <exception>
#include <iostream>
#include <memory>
#include <string>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "tavin/core/singleton_holder.h"
#include "tavin/core/system_version.h"
#include "tavin/core/text.h"
#include "tavin/gui/app/process_singletons.h"
#include "tavin/gui/app/program_option_steps.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/mgr/manager.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/pb/schema_registration.h"
#include "tavin/po/parse.h"
#include "tavin/util/app/build_info.h"
#include "termination_signals.h"

namespace {

using tavin::app::qel::Termination_signals;

// "Qelvane (<system model> <yy>.<m>.<d>)", the version being the build date.
tavin::Text window_title() {
    const auto& date = tavin::util::app::build_date();
    const auto& model =
        tavin::Enum_info<tavin::System_version>::instance().display_name(tavin::System_version::System_v2_silver_newt);
    return tavin::format(tavin::Text::format("Qelvane (%s %s.%s.%s)"), model.text, std::to_string(date.year),
                         std::to_string(date.month), std::to_string(date.day));
}

void log_debug(const char* text) { tavin::log::Entry(tavin::log::Severity::Debug).write(tavin::Text(text)); }

// Runs the services until a termination signal; the objects go in the
// reverse order of their making: controller, guid, connector.
void serve(const Termination_signals& signals) {
    auto connector = std::make_shared<tavin::lyr::mgr::Presentation_layer_connector>();
    const std::string system_guid = boost::uuids::to_string(boost::uuids::random_generator()());
    tavin::lyr::mgr::Manager controller([] { std::cout << "disconnecting..." << std::endl; });
    controller.start_services(system_guid, connector);
    controller.run_services();
    // Stands for the user interface's start.
    controller.connect_to_local_server();
    signals.wait();
    log_debug("Stop services-controller ...");
    controller.stop_client();
    controller.stop_services();
    log_debug("... stopped");
}

int run(int argc, char* argv[]) {
    // Before any thread starts, so that every thread inherits the block.
    const Termination_signals signals;
    tavin::pb::check_schema_registration();
    tavin::Singleton_holder singletons(tavin::gui::app::process_singletons());
    const tavin::Text organisation = tavin::Text::format("Tavinworks");
    const tavin::Text title = window_title();
    const auto options = tavin::po::parse(argc, argv, organisation, title, tavin::gui::app::program_option_steps());
    if (options.stop) return options.exit_code;
    serve(signals);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        // The singletons are released by now.
        std::cerr << "Error: " << e.what() << std::endl;
        return 1;
    } catch (...) {
        // Anything else would end the process through std::terminate.
        std::cerr << "Error: unknown exception" << std::endl;
        return 1;
    }
}
