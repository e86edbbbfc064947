#pragma once
// The picture a discoverable system sends with its description: one SVG
// document per system generation (its title names the generation), shown
// by the application beside the system's name.

#include <string>

#include "tavin/core/system_version.h"

namespace tavin::msg::controlmessages::v1 {

// The icon of the generation: Garnet Vole (8170 bytes, 48.087 x 53.6914),
// Copper Wren (3622 bytes, 47.4635 x 53), Silver Newt for every later
// second-generation system (4002 bytes, 255.8122 x 287.3264); the empty
// text for Unknown and for values outside the enumeration. Each text is
// made on first use and kept for the life of the process. Thread-safe.
const std::string& system_icon(System_version version);

} // namespace tavin::msg::controlmessages::v1
