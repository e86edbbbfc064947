#pragma once
// tavin::msg::container::v1::Recording_location_index: the recordings of
// one recording location (a root directory with one subdirectory per
// recording, each holding the files of one stem), ordered by the last
// stamp of each recording. A rescan while writers only append costs one
// status query of the root and one of the newest index file; only a change
// of the root (a recording directory added or removed) walks it again.
//
// One thread at a time.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "tavin/msg/container/v1/recording_file_info.h"

namespace tavin::msg::container::v1 {

class Recording_location_index {
public:
    // With a subdirectory, only root/subdirectory/stem is considered.
    Recording_location_index(std::filesystem::path root, std::optional<std::filesystem::path> subdirectory,
                             std::filesystem::path stem);

    // The number of recording files added or updated by this scan.
    int rescan();

    // The first recording, in last-stamp order, whose last stamp is at or
    // after the stamp; null when none.
    Recording_file_info_ptr file_at(std::uint64_t stamp) const;
    // The recording after the given one in last-stamp order; null when none.
    Recording_file_info_ptr next_file(const Recording_file_info_ptr& info) const;
    // [first stamp, last stamp] of every recording, in last-stamp order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> stamp_intervals() const;

    const std::filesystem::path& root() const noexcept { return root_; }

private:
    bool scan_file(const std::filesystem::path& stem_path);
    bool add_file_info(const Recording_file_info_ptr& info);
    void update_file_info(const Recording_file_info_ptr& old_info, const Recording_file_info_ptr& new_info);
    void remove_file_info(const std::filesystem::path& stem_path);

    std::filesystem::path root_;
    std::optional<std::filesystem::path> subdirectory_;
    std::filesystem::path stem_;
    bool scanned_ = false;
    std::int64_t root_time_ = 0;
    // Modification times have whole seconds: a change within the second of
    // a scan keeps the time the scan saw. So the root counts as unchanged
    // only once it was scanned in a later second than its modification
    // time, and an index file only then or while its size stays the same.
    struct Scan_mark {
        std::int64_t at = 0;         // second of the scan
        std::uintmax_t size = 0;     // index file size before the scan
    };
    std::int64_t root_scanned_at_ = 0;
    std::map<std::filesystem::path, Scan_mark> file_marks_;
    std::map<std::filesystem::path, Recording_file_info_ptr> by_path_;
    std::map<std::uint64_t, Recording_file_info_ptr> by_last_stamp_;
};

} // namespace tavin::msg::container::v1
