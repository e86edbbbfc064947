#pragma once
// The steps of program option parsing (po::Parse_steps) bound to the
// process singletons: the application information's settings file, the
// SDK version banner, RSA key generation, the extension manager, the
// thread pool and the standard-output log sink.
//
//   const auto options = po::parse(argc, argv, organisation, title, gui::app::program_option_steps());
//
// Main thread only, while the process singletons are held.

#include "tavin/po/parse.h"

namespace tavin::gui::app {

po::Parse_steps program_option_steps();

} // namespace tavin::gui::app
