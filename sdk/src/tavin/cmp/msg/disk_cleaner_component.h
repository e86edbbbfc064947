#pragma once
// tavin::cmp::msg::Disk_cleaner_component: keeps recording disks from
// filling. For every disk of a System Status report ("disk_usage") whose
// free space is below "minimum_disk_space" it deletes sub-directories of the
// cleanup paths on that disk, one at a time in the chosen policy's order,
// until the disk has the minimum free again or nothing is left to delete.
//
// So that nothing is deleted needlessly or outside its place: the free
// space is measured again before the first deletion; a cleanup path counts
// for a disk only when the disk's path is one of its ancestors (letter case
// ignored) and both lie on one file system; cleanup paths must be absolute
// and at least two levels below the root; links are never followed.
// A failure on one disk is logged at Warning and the report goes on.
//
// Sequential: one report at a time, on the delivering thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/disk_cleaner_policy.h"

namespace tavin::cmp::msg {

class Disk_cleaner_component : public Built_in_component<Disk_cleaner_component> {
public:
    Disk_cleaner_component();

    static Component_info make_component_info();

    static const std::string& disk_usage_pipe_id();      // "disk_usage"
    static const std::string& cleanup_paths_id();        // "cleanup_paths"
    static const std::string& minimum_disk_space_id();   // "minimum_disk_space"
    static const std::string& cleanup_policy_id();       // "cleanup_policy"

    // "recordings/" in the per-user application data directory.
    static std::filesystem::path default_cleanup_path();

    // Cleans one disk as a report below the minimum asks.
    void clean_disk(const std::filesystem::path& disk);
    // The configured cleanup paths whose ancestors include the disk's path,
    // letter case ignored; remembered per disk until the next initialisation.
    const std::vector<std::filesystem::path>& find_cleanup_paths(const std::filesystem::path& disk);

protected:
    // An unknown policy, or a relative cleanup path, the root or a path
    // directly under it, logs an Error and fails.
    bool do_initialize(const Initialization_context& context) override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    std::vector<std::filesystem::path> cleanup_paths_;
    std::uint64_t minimum_disk_space_ = 0;
    Disk_cleaner_policy_factory policy_factory_;
    std::map<std::string, std::vector<std::filesystem::path>> disk_cache_;
};

} // namespace tavin::cmp::msg
