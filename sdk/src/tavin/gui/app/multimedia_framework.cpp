/*
 * Ties each framework value to its option word and display text in one table, and lends the type
 * stream operators and a help text through the generic enum helpers.
 */
#include "tavin/gui/app/multimedia_framework.h"

#include "tavin/po/enum_option.h"

namespace tavin {

template <>
const Enum_info<gui::app::Multimedia_framework>& Enum_info<gui::app::Multimedia_framework>::instance() {
    // Built on the first call, so another file's static initialiser can use it whatever the
    // initialisation order. A new enumerator needs its own add line.
    static const Enum_info<gui::app::Multimedia_framework> info = [] {
        Enum_info<gui::app::Multimedia_framework> table;
        table.add(gui::app::Multimedia_framework::Qtav, "qtav", Text::format("QtAV"), Text::format(""));
        table.add(gui::app::Multimedia_framework::Gstreamer, "gstreamer", Text::format("GStreamer"), Text::format(""));
        return table;
    }();
    return info;
}

namespace gui::app {

std::ostream& operator<<(std::ostream& out, Multimedia_framework value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Multimedia_framework& value) { return read_enum(in, value); }

Text multimedia_framework_option_description(const Text& description) {
    return po::enum_option_description<Multimedia_framework>(description);
}

} // namespace gui::app
} // namespace tavin
