/*
 * Puts the "Application" options into po::options() while the program's statics are initialised,
 * and reads one of them back after parsing. Registration and reading share no object, only the
 * option name and the default.
 */
#include "tavin/gui/app/application_options.h"

#include "tavin/po/enable_option.h"
#include "tavin/po/enum_option.h"
#include "tavin/po/option.h"
#include "tavin/po/options.h"

namespace tavin::gui::app {

namespace {

const char* const framework_option = "multimedia-framework";
const char* const high_dpi_option = "high_dpi_scaling";

// The two names above are constant-initialised, so they already hold their values when this
// initialiser runs.
[[maybe_unused]] const bool registered = register_application_options();

} // namespace

bool register_application_options() {
    auto group = po::make_options_description("Application");
    po::add_option(group, po::Option<Multimedia_framework>{
                              framework_option, Multimedia_framework::Qtav,
                              multimedia_framework_option_description(
                                  Text("Multimedia framework used by the application."))});
    po::add_option(group, po::Option<po::Enable_option>{high_dpi_option, po::Enable_option::Off,
                                                        po::enable_option_description(Text("Enable high dpi scaling"))});
    po::options().add(group);
    return true;
}

Multimedia_framework multimedia_framework() {
    // A fresh option, tied to the registered one by name alone; the help text stays empty because
    // it is not added to a group.
    po::Option<Multimedia_framework> option{framework_option, Multimedia_framework::Qtav, Text()};
    option.load();
    return option.value;
}

} // namespace tavin::gui::app
