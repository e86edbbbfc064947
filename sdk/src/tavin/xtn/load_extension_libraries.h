#pragma once
// tavin::xtn::load_extension_libraries: imports the extensions of the
// enabled extension directories, in path order (see xtn::Extension_manager
// for the steps and their reports). Main thread only.

#include "tavin/xtn/extension.h"
#include "tavin/xtn/extension_directories.h"

namespace tavin::xtn {

Extension_list load_extension_libraries(const Extension_directories& directories);

} // namespace tavin::xtn
