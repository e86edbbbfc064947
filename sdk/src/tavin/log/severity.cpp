/*
 * Defines the one table that ties each severity to its storage key, display name and description,
 * and streams severities through it.
 */
#include "tavin/log/severity.h"

namespace tavin {

template <>
const Enum_info<log::Severity>& Enum_info<log::Severity>::instance() {
    // Built on first use, once even with several threads, so other static initialisers may ask for
    // it.
    static const Enum_info<log::Severity> info = [] {
        using log::Severity;
        Enum_info<Severity> table;
        // The second argument is the key that the streams use; changing it breaks the reading of
        // stored values.
        table.add(Severity::Debug, "Debug", Text::format("Debug"), Text::format("Sporadic normal events."));
        table.add(Severity::Info, "Info", Text::format("Information"), Text::format("Interesting events."));
        table.add(Severity::Warning, "Warning", Text::format("Warning"), Text::format("Unusual events."));
        table.add(Severity::Error, "Error", Text::format("Error"), Text::format("Error events."));
        table.add(Severity::Fatal, "Fatal", Text::format("Fatal"),
                  Text::format("Errors from which cannot be recovered."));
        return table;
    }();
    return info;
}

namespace log {

std::ostream& operator<<(std::ostream& out, Severity value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Severity& value) { return read_enum(in, value); }

} // namespace log
} // namespace tavin
