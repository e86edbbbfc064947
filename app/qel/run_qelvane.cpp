/*
 * Brings the process up in a fixed order (signal block, schema check, singletons, options,
 * GStreamer) and then hands over to one of two run modes. Both modes create a presentation
 * connector and a fresh random system id, start a manager with them, wait for an end and stop the
 * client before the services. They differ in what they wait for: the headless mode sleeps on the
 * signals directly, while the window mode runs the UI loop and has a watch thread turn a signal
 * into a quit request.
 */
#include "run_qelvane.h"

#include <clocale>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <locale>
#include <memory>
#include <stdexcept>
#include <string>

#include <QCoreApplication>
#include <QMetaObject>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>
#include <gst/gst.h>

#include "application.h"
#include "tavin/core/singleton_holder.h"
#include "tavin/core/system_version.h"
#include "tavin/core/text.h"
#include "tavin/gui/gst/register_qt_plugin_once.h"
#include "tavin/gui/app/application_options.h"
#include "tavin/gui/app/process_singletons.h"
#include "tavin/gui/app/program_option_steps.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/mgr/manager.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/lyr/prs/transducer.h"
#include "tavin/pb/schema_registration.h"
#include "tavin/po/parse.h"
#include "tavin/util/app/build_info.h"
#include "termination_signals.h"
#include "termination_watch.h"

namespace tavin::app::qel {

namespace {

// "Qelvane (<system model> <yy>.<m>.<d>)", the version being the build date.
Text program_title() {
    // Month and day are not padded: the fifth of March ends the title with ".3.5)".
    const auto& date = util::app::build_date();
    const auto& model = Enum_info<System_version>::instance().display_name(System_version::System_v2_silver_newt);
    return format(Text::format("Qelvane (%s %s.%s.%s)"), model.text, std::to_string(date.year),
                  std::to_string(date.month), std::to_string(date.day));
}

void log_debug(const char* text) { log::Entry(log::Severity::Debug).write(Text(text)); }

void say_disconnecting() { std::cout << "disconnecting..." << std::endl; }

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as absent, so an empty DISPLAY with the other
        // two unset still leads to the headless mode.
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// GStreamer with errors only, and the plug-ins beside the executable.
void init_gstreamer(int& argc, char**& argv) {
    gst_debug_set_default_threshold(GST_LEVEL_ERROR);
    // Both arguments go in by address because GStreamer removes the options it recognises from the
    // list.
    gst_init(&argc, &argv);
    std::error_code error;
    // A relative path is resolved against the working directory: "bin/app" started in /opt makes
    // the scan look in /opt/bin/gst_plugins. When it cannot be resolved, start-up goes on without
    // the extra scan.
    const auto program = std::filesystem::absolute(argv[0], error);
    if (error) return;
    const auto plugins = program.parent_path() / "gst_plugins";
    // GLib's file-name encoding is the native one here.
    gst_registry_scan_path(gst_registry_get(), plugins.c_str());
}

// The services until a termination signal, without a user interface; the
// objects go in the reverse order of their making: controller, guid,
// connector.
void serve(const Termination_signals& signals) {
    auto connector = std::make_shared<lyr::mgr::Presentation_layer_connector>();
    const std::string system_guid = boost::uuids::to_string(boost::uuids::random_generator()());
    lyr::mgr::Manager controller(say_disconnecting);
    controller.start_services(system_guid, connector);
    controller.run_services();
    // Stands for the user interface's start.
    controller.connect_to_local_server();
    // The returned signal number is not used: SIGINT and SIGTERM lead to the same orderly stop.
    signals.wait();
    log_debug("Stop services-controller ...");
    controller.stop_client();
    controller.stop_services();
    log_debug("... stopped");
}

// The window and the services until the window closes or a termination
// signal ends the UI loop.
int run_with_window(int& argc, char** argv, const QUrl& main_url, const Termination_signals& signals) {
    Application application(argc, argv, main_url);
    // Constructing a Qt application object adopts the environment's locale on Unix, so the numeric
    // part is put back afterwards. Under a German locale printf would otherwise write 2.5 as
    // "2,5".
    force_c_numeric_locale();
    auto connector = std::make_shared<lyr::mgr::Presentation_layer_connector>();
    connector->connect_pipes(application.pipe_container());
    application.set_presentation(connector->get_transducer(application.pipe_container().name()));
    const std::string system_guid = boost::uuids::to_string(boost::uuids::random_generator()());
    int exit_code = 0;
    {
        // The lambda connected to the start signal holds a reference to this controller, which is
        // good only inside this block; the UI loop therefore runs within it.
        lyr::mgr::Manager controller(say_disconnecting);
        controller.start_services(system_guid, connector);
        controller.run_services();
        // The client connects once the user interface takes messages.
        QObject::connect(&application, &Application::started, &application,
                         [&controller] { controller.connect_to_local_server(); }, Qt::DirectConnection);
        {
            // The callback runs on the watch's thread, so it only posts the quit to the
            // application's thread. Being queued, a request that comes before the loop runs waits
            // for it instead of being lost. The watch ends with its block, before the services are
            // stopped, so a later signal cannot post another quit during shut-down.
            const Termination_watch watch(signals, [] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
            });
            log_debug("Start UI-loop");
            exit_code = application.run();
            log_debug("UI-loop ended");
        }
        log_debug("Stop services-controller ...");
        controller.stop_client();
        controller.stop_services();
        log_debug("... stopped");
    }
    connector.reset();
    return exit_code;
}

} // namespace

// Works in two steps: the C library's numeric category is set to "C" if it is not already, then
// the C++ global locale is rebuilt from the resulting name. The other categories keep their
// values.
void force_c_numeric_locale() {
    const char* numeric = std::setlocale(LC_NUMERIC, nullptr);
    if (numeric == nullptr) throw std::runtime_error("Cannot query the numeric locale.");
    if (std::string(numeric) != "C" && std::setlocale(LC_NUMERIC, "C") == nullptr)
        throw std::runtime_error("Cannot set the numeric locale to \"C\".");
    // Queried again after the change, since an earlier setlocale result may be overwritten by a
    // later call. The name can now be a composite, with LC_NUMERIC=C beside other categories.
    const char* all = std::setlocale(LC_ALL, nullptr);
    if (all == nullptr) throw std::runtime_error("Cannot query the locale.");
    if (std::locale().name() != all) std::locale::global(std::locale(all));
}

int run_qelvane(int argc, char* argv[], const QUrl& main_url) {
    // Before any thread starts, so that every thread inherits the block.
    const Termination_signals signals;
    pb::check_schema_registration();
    // Lives until this function returns, so the singletons outlast both run modes and are also
    // released when an exception leaves.
    Singleton_holder singletons(gui::app::process_singletons());
    const Text organisation = Text::format("Tavinworks");
    const Text title = program_title();
    const auto options = po::parse(argc, argv, organisation, title, gui::app::program_option_steps());
    // Options that end the program return here, before GStreamer is initialised or a window is
    // made.
    if (options.stop) return options.exit_code;

    init_gstreamer(argc, argv);
    if (gui::app::multimedia_framework() == gui::app::Multimedia_framework::Gstreamer)
        gui::gst::register_qt_plugin_once();

    if (!has_display()) {
        log::Entry(log::Severity::Info).write(Text("No display: running without the user interface."));
        serve(signals);
        return 0;
    }
    return run_with_window(argc, argv, main_url, signals);
}

} // namespace tavin::app::qel
