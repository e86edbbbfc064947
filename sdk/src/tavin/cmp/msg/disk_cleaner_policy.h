#pragma once
// tavin::cmp::msg::Disk_cleaner_policy: decides which directories the disk
// cleaner deletes, and in which order, for one cleaning of one disk. Made
// by a factory over the cleanup paths on that disk and dropped after the
// cleaning. The policy registry maps policy names (exact, case-sensitive)
// to their factories.
//
// A policy object belongs to the cleaning thread; the registry is built
// once, thread-safe, and only read afterwards.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tavin/core/text.h"

namespace tavin::cmp::msg {

class Disk_cleaner_policy {
public:
    virtual ~Disk_cleaner_policy() = default;
    // Lists the deletion candidates anew; true when there is one. A cleanup
    // path that cannot be listed is skipped with a Warning; other file
    // system failures throw std::filesystem::filesystem_error.
    virtual bool refresh_candidates() = 0;
    // Deletes the next candidate, with everything inside it, and drops it;
    // true when something was deleted. Throws on a failed deletion.
    virtual bool remove_next_candidate() = 0;
};

using Disk_cleaner_policy_factory =
    std::function<std::shared_ptr<Disk_cleaner_policy>(const std::vector<std::filesystem::path>& cleanup_paths)>;

struct Disk_cleaner_policy_entry {
    Text description;
    Disk_cleaner_policy_factory factory;
};

// Whether a cleanup path is one the cleaner never cleans: a relative path,
// the root, or a path directly under the root.
bool is_protected_cleanup_path(const std::filesystem::path& path);

// Name to policy; holds "tavin::cmp::msg::Earliest_modification_date_policy".
const std::map<std::string, Disk_cleaner_policy_entry>& get_disk_cleaner_policy_registry();

} // namespace tavin::cmp::msg
