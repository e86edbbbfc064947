/*
 * Repeats a set-up step until it reports completion or the limit is reached, so nodes skipped for
 * want of a prerequisite get another turn.
 */
#include "tavin/lyr/msg/sys/setup_attempts.h"

#include "tavin/log/entry.h"

namespace tavin::lyr::msg::sys {

Setup_result run_setup_attempts(const std::string& role, const std::function<bool(Runnables&)>& attempt,
                                const std::function<std::vector<std::string>()>& missing, int limit) {
    Setup_result result;
    // Completion on the second pass ends with attempts at 2; a limit of 0 makes no attempt and
    // goes straight to the error.
    while (result.attempts < limit && !result.all_made) {
        ++result.attempts;
        result.all_made = attempt(result.runnables);
    }
    if (!result.all_made) {
        std::string names;
        for (const auto& name : missing()) names += (names.empty() ? "" : ", ") + name;
        log::Entry(log::Severity::Error)
            .write(format(Text::format("System_v2_layer: %s set-up left nodes unmade after %s attempts: %s."), role,
                          std::to_string(result.attempts), names));
    }
    return result;
}

} // namespace tavin::lyr::msg::sys
