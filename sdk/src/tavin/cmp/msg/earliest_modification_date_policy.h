#pragma once
// tavin::cmp::msg::Earliest_modification_date_policy: the disk cleaner's
// policy that deletes the directory with the oldest modification time
// first, across all its cleanup paths.
//
// Candidates are the directories directly inside a cleanup path: never a
// plain file, never a link (nor what it points at), never the cleanup path
// itself, and only entries whose canonical path lies strictly inside the
// cleanup path's canonical path.
//
// Not thread-safe: one cleaning's thread owns it.

#include <filesystem>
#include <string>
#include <vector>

#include "tavin/cmp/msg/disk_cleaner_policy.h"

namespace tavin::cmp::msg {

class Earliest_modification_date_policy : public Disk_cleaner_policy {
public:
    static const std::string& name();  // "tavin::cmp::msg::Earliest_modification_date_policy"
    static const Text& description();  // "Delete data with oldest modification date first."

    explicit Earliest_modification_date_policy(std::vector<std::filesystem::path> cleanup_paths);

    bool refresh_candidates() override;
    // A candidate that disappeared since the listing deletes nothing and
    // returns false.
    bool remove_next_candidate() override;

    // The candidates still to delete, oldest first.
    const std::vector<std::filesystem::path>& candidates() const noexcept { return candidates_; }

private:
    std::vector<std::filesystem::path> cleanup_paths_;
    std::vector<std::filesystem::path> candidates_;
};

} // namespace tavin::cmp::msg
