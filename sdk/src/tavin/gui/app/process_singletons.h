#pragma once
// The process singletons of the application, in the order in which the
// singleton holder takes them: the cleaner, the logger, the thread pool,
// the extension manager, the period timer, the application information and
// the recording manager.
// So the extension manager exists before the program options are parsed
// and goes after the services have stopped; the application information is
// made by the extension manager's hand-over to the extensions. The
// recording manager lives the whole run, so the plug-ins that record and
// the server that drives recording share one.
//
//   tavin::Singleton_holder singletons(tavin::gui::app::process_singletons());

#include <vector>

#include "tavin/core/singleton_holder.h"

namespace tavin::gui::app {

std::vector<Singleton_entry> process_singletons();

} // namespace tavin::gui::app
