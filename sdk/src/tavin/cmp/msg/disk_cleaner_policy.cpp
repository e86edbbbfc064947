/*
 * Supplies the path guard shared by the cleaning policies and the table that turns a policy name
 * into a factory.
 */
#include "tavin/cmp/msg/disk_cleaner_policy.h"

#include "tavin/cmp/msg/earliest_modification_date_policy.h"

namespace tavin::cmp::msg {

namespace fs = std::filesystem;

// Depth is counted after normalising, so "/data/../rec" becomes "/rec", depth 1, and is protected,
// while "/data/rec/" has depth 2, its empty last part not counting.
bool is_protected_cleanup_path(const fs::path& path) {
    if (!path.is_absolute()) return true;
    std::size_t depth = 0;
    for (const auto& part : path.lexically_normal().relative_path())
        if (!part.empty()) ++depth;
    return depth < 2;
}

const std::map<std::string, Disk_cleaner_policy_entry>& get_disk_cleaner_policy_registry() {
    static const std::map<std::string, Disk_cleaner_policy_entry> registry{
        {Earliest_modification_date_policy::name(),
         {Earliest_modification_date_policy::description(),
          [](const std::vector<fs::path>& paths) -> std::shared_ptr<Disk_cleaner_policy> {
              return std::make_shared<Earliest_modification_date_policy>(paths);
          }}}};
    return registry;
}

} // namespace tavin::cmp::msg
