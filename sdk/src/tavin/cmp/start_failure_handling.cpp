/*
 * Builds the table that pairs both failure policies with a name, a display text and a description,
 * and passes stream output and input on to the shared enum functions.
 */
#include "tavin/cmp/start_failure_handling.h"

namespace tavin {

template <>
const Enum_info<cmp::Start_failure_handling>& Enum_info<cmp::Start_failure_handling>::instance() {
    // The lambda runs once, on the first call, and later calls return the same table. A new
    // enumerator needs its own add call here.
    static const Enum_info<cmp::Start_failure_handling> info = [] {
        using H = cmp::Start_failure_handling;
        Enum_info<H> table;
        table.add(H::Abort_starting_pipeline, "Abort_starting_pipeline", Text::format("Abort"),
                  Text::format("Abort setting or starting the pipeline containing the component that fails to "
                               "initialize or start."));
        table.add(H::Continue_starting_pipeline, "Continue_starting_pipeline", Text::format("Continue"),
                  Text::format("Continue setting or starting the pipeline containing the component that fails to "
                               "initialize or start."));
        return table;
    }();
    return info;
}

namespace cmp {

std::ostream& operator<<(std::ostream& out, Start_failure_handling value) { return write_enum(out, value); }
std::istream& operator>>(std::istream& in, Start_failure_handling& value) { return read_enum(in, value); }

} // namespace cmp
} // namespace tavin
