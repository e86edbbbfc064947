#pragma once
// The artwork of the built-in components: each function returns a complete
// SVG document, made anew on every call. A component's information calls
// its function once, when the information is built; components without
// artwork hand over an empty icon and get the text icon of their display
// name.

#include <string>

namespace tavin::cmp::msg::icons {

// Vector drawings.
std::string make_constant_ascii_icon();
std::string make_gate_icon();
std::string make_inverter_icon();
std::string make_not_icon();
std::string make_ptz_button_mapper_icon();
std::string make_signal_generator_icon();

// One embedded PNG each (drawn by tools/icons/make_bitmap_icons.py).
std::string make_disk_cleaner_icon();
std::string make_system_status_icon();
std::string make_timer_icon();

} // namespace tavin::cmp::msg::icons
