#pragma once
// tavin::gui::app::Multimedia_framework: the framework through which video
// is shown, with its table ("qtav", "gstreamer").

#include <cstdint>
#include <iosfwd>

#include "tavin/core/enum_info.h"
#include "tavin/core/text.h"

namespace tavin::gui::app {

enum class Multimedia_framework : std::int32_t {
    Qtav = 0,
    Gstreamer = 1,
};

std::ostream& operator<<(std::ostream& out, Multimedia_framework value);
std::istream& operator>>(std::istream& in, Multimedia_framework& value);

// The help text of a Multimedia_framework option: the description, a colon,
// then one line per framework ("\n  qtav: \tQtAV: ").
Text multimedia_framework_option_description(const Text& description);

} // namespace tavin::gui::app

namespace tavin {
template <>
const Enum_info<gui::app::Multimedia_framework>& Enum_info<gui::app::Multimedia_framework>::instance();
} // namespace tavin
