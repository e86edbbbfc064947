/*
 * Keeps each recording's info in two maps, by path to recognise it on a rescan and by last stamp
 * to answer lookups, and changes both together so that they hold the same info objects. A rescan
 * picks the paths worth looking at and hands each to scan_file, which opens an unknown recording
 * or extends a known one whose index changed. The modification times and scan marks remembered
 * from earlier scans decide what can be skipped. Lookups read only the maps, so they show the
 * state of the last rescan.
 */
#include "tavin/msg/container/v1/recording_location_index.h"

#include <ctime>
#include <exception>
#include <system_error>

#include "tavin/log/entry.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/util/modification_time.h"

namespace tavin::msg::container::v1 {

namespace {

void log_error(const Text& text) { log::Entry(log::Severity::Error).write(text); }

std::int64_t now_seconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

// The error_code overload turns a failed query into false instead of an exception; rescan() calls
// this outside its try block.
bool directory_exists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

Recording_location_index::Recording_location_index(std::filesystem::path root,
                                                   std::optional<std::filesystem::path> subdirectory,
                                                   std::filesystem::path stem)
    : root_(std::move(root.make_preferred())), subdirectory_(std::move(subdirectory)), stem_(std::move(stem)) {}

int Recording_location_index::rescan() {
    if (!directory_exists(root_)) {
        log_error(format(Text::format("Recording location '%s' missing."), root_.string()));
        return 0;
    }
    int result = 0;
    try {
        // Taken before the root is read, so a change during the walk cannot look older than the
        // scan.
        const std::int64_t scanned_at = now_seconds();
        const std::int64_t root_time = util::modification_time(root_);
        if (subdirectory_) {
            const auto directory = root_ / *subdirectory_;
            if (directory_exists(directory)) {
                result = scan_file(directory / stem_) ? 1 : 0;
            } else {
                // The skip test compares whole seconds: a root changed in second 100 and scanned
                // in second 100 is walked again, since more could have been added within that
                // second; once scanned in second 101 it counts as unchanged.
                log_error(format(Text::format("Recording directory '%s' missing."), directory.string()));
            }
        } else if (scanned_ && root_time_ >= root_time && root_scanned_at_ > root_time_) {
            // Nothing added to or removed from the root: only the newest
            // recording can have grown.
            if (!by_last_stamp_.empty()) {
                // A copy, because scan_file may replace or drop the info that holds this path.
                const auto newest = by_last_stamp_.rbegin()->second->path;
                result = scan_file(newest) ? 1 : 0;
            }
        } else {
            // Known recordings are passed too; scan_file itself finds out whether they have
            // anything new. It also catches its own exceptions, so one unreadable recording does
            // not end the walk.
            for (const auto& entry : std::filesystem::directory_iterator(root_))
                if (scan_file(entry.path() / stem_)) ++result;
        }
        // Reached only when nothing was thrown, so an aborted walk is not remembered as a complete
        // one.
        root_time_ = root_time;
        root_scanned_at_ = scanned_at;
        scanned_ = true;
    } catch (const std::exception& e) {
        log_error(format(Text::format("Could not scan recording location '%s': %s"), root_.string(), e.what()));
    }
    return result;
}

bool Recording_location_index::scan_file(const std::filesystem::path& stem_path) {
    // Time and size are taken before the index is read: entries appended meanwhile then show up as
    // a difference at the next scan. A size that cannot be queried counts as 0.
    Scan_mark mark{now_seconds(), 0};
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(index_file_name(stem_path), error);
        if (!error) mark.size = size;
    }
    const auto known = by_path_.find(stem_path);
    if (known == by_path_.end()) {
        try {
            const auto info = open_recording_file_info(stem_path);
            if (!info) {
                log_error(format(Text::format("Could not scan recording file '%s'."), stem_path.string()));
                return false;
            }
            if (add_file_info(info)) file_marks_[stem_path] = mark;
            return true;
        } catch (const std::exception& e) {
            log_error(format(Text::format("Could not scan recording file '%s': %s"), stem_path.string(), e.what()));
            return false;
        }
    }
    // Holds a reference of its own, since the map entries that own the old info may be overwritten
    // or erased below.
    const auto old_info = known->second;
    try {
        const std::int64_t index_time = util::modification_time(index_file_name(stem_path));
        const Scan_mark& last = file_marks_[stem_path];
        // With an index time of 100, a last scan in second 101 is enough to skip the file. After a
        // scan in second 100 the size decides: 4096 bytes then and now means unchanged, 4160 now
        // means it is read again.
        if (index_time <= old_info->index_time && (last.at > old_info->index_time || last.size == mark.size))
            return false;
        // Grown by its writer: only the new entries are read.
        auto info = extend_recording_file_info(*old_info, index_time);
        // Null means the new entries could not simply be added to the old ones, so the recording
        // is opened from scratch.
        if (!info) info = open_recording_file_info(stem_path);
        if (!info) {
            log_error(format(Text::format("Could not rescan recording file '%s'."), stem_path.string()));
            remove_file_info(stem_path);
            return false;
        }
        update_file_info(old_info, info);
        file_marks_[stem_path] = mark;
        return true;
    } catch (const std::exception& e) {
        log_error(format(Text::format("Could not rescan recording file '%s': %s"), stem_path.string(), e.what()));
        remove_file_info(stem_path);
        return false;
    }
}

bool Recording_location_index::add_file_info(const Recording_file_info_ptr& info) {
    // The last stamp is a map key, so of two recordings ending on the same stamp only the first
    // one added is held.
    if (by_path_.contains(info->path) || by_last_stamp_.contains(info->last_stamp())) {
        log_error(format(Text::format("Could not add info of recording file '%s'."), info->path.string()));
        return false;
    }
    by_path_.emplace(info->path, info);
    by_last_stamp_.emplace(info->last_stamp(), info);
    return true;
}

void Recording_location_index::update_file_info(const Recording_file_info_ptr& old_info,
                                                const Recording_file_info_ptr& new_info) {
    const auto last = new_info->last_stamp();
    if (last == old_info->last_stamp()) {
        by_path_[old_info->path] = new_info;
        by_last_stamp_[last] = new_info;
    } else if (!by_last_stamp_.contains(last)) {
        by_path_[old_info->path] = new_info;
        // The old key has to go, or the recording would stay listed under two stamps. When it
        // grows from 500 to 900, file_at(700) can find it only under the new key.
        by_last_stamp_.erase(old_info->last_stamp());
        by_last_stamp_.emplace(last, new_info);
    } else {
        // The grown recording now ends where another one does: it leaves
        // the index, the other keeps its place.
        remove_file_info(old_info->path);
        log_error(format(Text::format("Could not update info of recording file '%s'."), old_info->path.string()));
    }
}

void Recording_location_index::remove_file_info(const std::filesystem::path& stem_path) {
    const auto known = by_path_.find(stem_path);
    if (known == by_path_.end()) return;
    file_marks_.erase(stem_path);
    const auto stamp = known->second->last_stamp();
    const auto by_stamp = by_last_stamp_.find(stamp);
    // Compares the info as well as the stamp, so another recording's entry is never erased.
    if (by_stamp != by_last_stamp_.end() && by_stamp->second == known->second) by_last_stamp_.erase(by_stamp);
    by_path_.erase(known);
}

// With last stamps 100 and 200, stamp 100 gives the first recording, 101 the second and 201 null.
// First stamps are not looked at: a stamp in the gap between two recordings yields the later one.
Recording_file_info_ptr Recording_location_index::file_at(std::uint64_t stamp) const {
    const auto found = by_last_stamp_.lower_bound(stamp);
    return found == by_last_stamp_.end() ? nullptr : found->second;
}

Recording_file_info_ptr Recording_location_index::next_file(const Recording_file_info_ptr& info) const {
    if (!info) return nullptr;
    // Searches by stamp, so the info passed in need not be in the index any more. If it ended at
    // 500 and its recording has since grown to 900, the result can be the newer info of that same
    // recording.
    const auto found = by_last_stamp_.upper_bound(info->last_stamp());
    return found == by_last_stamp_.end() ? nullptr : found->second;
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> Recording_location_index::stamp_intervals() const {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> intervals;
    intervals.reserve(by_last_stamp_.size());
    // Only last stamps are unique and sorted, so intervals may overlap and their first stamps need
    // not ascend.
    for (const auto& [last, info] : by_last_stamp_) intervals.emplace_back(info->first_stamp(), last);
    return intervals;
}

} // namespace tavin::msg::container::v1
