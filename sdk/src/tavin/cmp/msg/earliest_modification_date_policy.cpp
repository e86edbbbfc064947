/*
 * Lists the directories directly inside the cleanup paths and deletes them one by one, oldest
 * first. A refresh collects time and path pairs, sorts them and keeps just the paths in
 * candidates_, which the removals then use up from the front. A refresh has to come first, as a
 * new object holds no candidates, and the order stays that of the listing even if a directory
 * changes afterwards.
 */
#include "tavin/cmp/msg/earliest_modification_date_policy.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

#include "tavin/log/entry.h"

namespace tavin::cmp::msg {

namespace {

namespace fs = std::filesystem;

void warn(const std::string& text) {
    log::Entry(log::Severity::Warning).write(Text("Disk_cleaner_component: " + text));
}

// Whether `inner` lies below `outer`; both canonical.
bool strictly_inside(const fs::path& inner, const fs::path& outer) {
    // Compares whole path components, not characters: "/rec/ab" is not inside "/rec/a", and
    // "/rec/a" is not inside itself because no component is left over.
    auto o = outer.begin();
    auto i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // a trailing separator
        if (i == inner.end() || *i != *o) return false;
    }
    return i != inner.end();
}

} // namespace

const std::string& Earliest_modification_date_policy::name() {
    static const std::string text = "tavin::cmp::msg::Earliest_modification_date_policy";
    return text;
}

const Text& Earliest_modification_date_policy::description() {
    static const Text text("Delete data with oldest modification date first.");
    return text;
}

Earliest_modification_date_policy::Earliest_modification_date_policy(std::vector<fs::path> cleanup_paths)
    : cleanup_paths_(std::move(cleanup_paths)) {}

bool Earliest_modification_date_policy::refresh_candidates() {
    candidates_.clear();
    std::vector<std::pair<fs::file_time_type, fs::path>> found;
    for (const auto& cleanup_path : cleanup_paths_) {
        std::error_code error;
        const auto root = fs::canonical(cleanup_path, error);
        // Tests the resolved path, since a cleanup path may be a link to a protected place. After
        // a failed canonical() root is empty and would count as protected, giving the wrong reason
        // in the log.
        if (!error && is_protected_cleanup_path(root)) {
            warn("skipped \"" + cleanup_path.string() + "\": it leads to the root or a directory under it");
            continue;
        }
        fs::directory_iterator entries(cleanup_path, error);
        if (error) {
            warn("cannot list \"" + cleanup_path.string() + "\": " + error.message());
            continue;
        }
        // File system failures in this loop throw; candidates_ is filled only after it and so
        // stays empty then.
        for (const auto& entry : entries) {
            // symlink_status: a link is never a candidate, whatever it points at.
            if (!fs::is_directory(entry.symlink_status())) continue;
            if (!strictly_inside(fs::canonical(entry.path()), root)) continue;
            found.emplace_back(fs::last_write_time(entry.path()), entry.path());
        }
    }
    // Sorts across all cleanup paths together; directories with equal times keep the order in
    // which they were found.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::transform(found.begin(), found.end(), std::back_inserter(candidates_),
                   [](auto& item) { return std::move(item.second); });
    return !candidates_.empty();
}

bool Earliest_modification_date_policy::remove_next_candidate() {
    if (candidates_.empty()) return false;
    // Taken off the list before the deletion, so one that fails or has vanished is not tried again
    // until the next refresh.
    const fs::path candidate = std::move(candidates_.front());
    candidates_.erase(candidates_.begin());
    // Replaced by a link meanwhile: keep away from it.
    std::error_code error;
    // A failed status query also ends here, so false does not prove that the list is empty.
    if (!fs::is_directory(fs::symlink_status(candidate, error))) return false;
    // remove_all removes links themselves, never their targets.
    const auto removed = fs::remove_all(candidate);
    // The count includes the directory itself: an empty one gives 1, one holding three files gives
    // 4.
    if (removed != 0)
        log::Entry(log::Severity::Info)
            .write(Text("Disk_cleaner_component: removed \"" + candidate.string() + "\" (" + std::to_string(removed) +
                        " entries)"));
    return removed != 0;
}

} // namespace tavin::cmp::msg
