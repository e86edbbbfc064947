#pragma once
// The program options of the group "Application": "multimedia-framework",
// the framework through which video is shown (default qtav), and
// "high_dpi_scaling" (on/off, default off), which is parsed and shown but
// read by nothing: the program switches high-DPI scaling on before the
// options exist. The group is registered by a static initialiser, before
// the command line is parsed.

#include "tavin/gui/app/multimedia_framework.h"

namespace tavin::gui::app {

// Builds the group and adds it to po::options(); true.
bool register_application_options();

// The parsed framework; qtav when the option is absent from the parsed
// values. Read after parsing, by main only.
Multimedia_framework multimedia_framework();

} // namespace tavin::gui::app
