/*
 * Frees space on disks that a status report shows as too full. do_process_sequentially collects
 * the disks below the minimum, and clean_disk handles them one by one: find_cleanup_paths picks
 * the configured directories under the disk's path, a device check drops those on another file
 * system, and a policy made for the rest deletes until enough is free. do_initialize has to
 * succeed first, since it checks the paths and chooses the policy; without a policy factory
 * clean_disk does nothing.
 */
#include "tavin/cmp/msg/disk_cleaner_component.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <exception>
#include <optional>
#include <system_error>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/earliest_modification_date_policy.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/msg/named_choice_value_list.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/util/app/application_info.h"

namespace tavin::cmp::msg {

namespace {

namespace fs = std::filesystem;

const std::string log_prefix = "Disk_cleaner_component: ";

void write(log::Severity severity, const std::string& text) { log::Entry(severity).write(Text(log_prefix + text)); }

bool equal_ignoring_case(const std::string& a, const std::string& b) {
    // The sizes are compared first because std::equal reads as many characters of b as a has. The
    // characters are taken as unsigned, since std::toupper is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::toupper(x) == std::toupper(y);
           });
}

// The device of the file system holding the path; errno's error when it
// cannot be read.
std::optional<dev_t> device_of(const fs::path& path, std::error_code& error) {
    struct stat status {};
    // stat follows symbolic links, so a linked directory counts for the file system its target is
    // on.
    if (::stat(path.c_str(), &status) != 0) {
        error.assign(errno, std::generic_category());
        return std::nullopt;
    }
    return status.st_dev;
}

} // namespace

Disk_cleaner_component::Disk_cleaner_component() {
    add_shared_property(
        cleanup_paths_id(),
        make_shared_directory_path_list_property(
            Text("Paths To Clean"),
            Text("The paths of the locations to clean.\n\nWarning: Be very careful of what you input here, as the "
                 "component will remove directories from these locations.\\n\nFor this reason, never use top level "
                 "directories such as \"/\" or \"c:\\\"."),
            {Directory_path(default_cleanup_path())}));
    // With the default of 0 no disk can have less free space, so nothing is deleted until a
    // minimum is set.
    add_shared_property(minimum_disk_space_id(),
                        make_shared_file_size_property(
                            Text("Minimum Disk Space"),
                            Text("The minimum space that any disk should have.\nOnce the disk space drops below the "
                                 "minimum amount, the component will delete data from the specified paths."),
                            File_size(0)));
    add_shared_property(cleanup_policy_id(),
                        make_choice_property(Text("Cleanup Policy"),
                                             Text("The policy that determines which data to remove first in order to "
                                                  "create more disk space."),
                                             Earliest_modification_date_policy::name(),
                                             make_named_choice_value_list({{Earliest_modification_date_policy::name(),
                                                                            Earliest_modification_date_policy::description()}})));
}

Component_info Disk_cleaner_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Disk_cleaner_component",
        {{disk_usage_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Disk Usage"),
                                          Text("Requires input from a System Status Grabber"))}},
        {}, Processing_mode::Sequential, Text("Disk Cleaner"),
        Text("This component ensures that there is enough disk space available by deleting data from a specified "
             "list of directories.\nWhen writing large amounts of data to a disk, such as when recording, the Disk "
             "Cleaner will ensure that there is enough space available.\n\nA list of paths and minimum allowed "
             "storage amount can be specified. When the storage space falls below the minimum amount,\nit will "
             "delete the files in the set paths according to the specified policy until there is enough space "
             "again.\n\nThis component requires a System Status component to be linked to it."),
        {get_file_system_keyword()}, icons::make_disk_cleaner_icon());
}

const std::string& Disk_cleaner_component::disk_usage_pipe_id() {
    static const std::string id = "disk_usage";
    return id;
}

const std::string& Disk_cleaner_component::cleanup_paths_id() {
    static const std::string id = "cleanup_paths";
    return id;
}

const std::string& Disk_cleaner_component::minimum_disk_space_id() {
    static const std::string id = "minimum_disk_space";
    return id;
}

const std::string& Disk_cleaner_component::cleanup_policy_id() {
    static const std::string id = "cleanup_policy";
    return id;
}

fs::path Disk_cleaner_component::default_cleanup_path() {
    try {
        // The empty last part adds a trailing separator, giving a path that ends in "recordings/".
        return fs::path(util::app::organisation_data_path().string()) / "recordings" / "";
    } catch (const std::exception& e) {
        // Relative: initialisation refuses it until a path is set.
        write(log::Severity::Warning, std::string("no per-user data directory: ") + e.what());
        return "recordings/";
    }
}

bool Disk_cleaner_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto policy = properties.get_property(cleanup_policy_id())->get_string_value();
    std::vector<fs::path> paths;
    for (const auto& value : properties.get_property(cleanup_paths_id())->get_values())
        paths.push_back(std::get<Directory_path>(value).path());
    const auto minimum = std::get<File_size>(properties.get_property(minimum_disk_space_id())->get_value()).bytes;
    cleanup_paths_ = std::move(paths);
    minimum_disk_space_ = minimum;
    // The cache is derived from cleanup_paths_, so entries for the old paths must go when the
    // paths change.
    disk_cache_.clear();
    // Cleared before the checks, so a failed initialisation leaves no factory and clean_disk
    // returns at once, even though the refused paths are already stored.
    policy_factory_ = nullptr;
    // One refused path fails the whole initialisation; the others are not used on their own.
    for (const auto& path : cleanup_paths_) {
        if (is_protected_cleanup_path(path)) {
            write(log::Severity::Error, "refused cleanup path \"" + path.string() +
                                            "\": it must be absolute and below a directory under the root");
            return false;
        }
    }
    const auto& registry = get_disk_cleaner_policy_registry();
    const auto found = registry.find(policy);
    if (found == registry.end()) {
        write(log::Severity::Error, "invalid policy \"" + policy + "\"");
        return false;
    }
    // The factory is kept, not a policy: clean_disk makes a new policy for each disk it cleans,
    // with that disk's paths.
    policy_factory_ = found->second.factory;
    return true;
}

bool Disk_cleaner_component::do_process_sequentially(const std::string&, const Message_ptr& message,
                                                     const std::string&) {
    // Messages of another type are skipped and count as processed.
    if (message->get_type_id() != Base_type_safe_message::type_id()) return true;
    const auto& holder = base_type_safe_of(message.get());
    std::vector<std::string> disks;
    {
        const auto report = holder->read();
        // A disk is listed once even when several entries report it. With a minimum of 100, two
        // entries for "/data" with 80 free and one for "/" with 120 give just "/data".
        for (const auto& info : report->systeminfo())
            for (const auto& space : info.diskspaceinfo())
                if (space.free() < minimum_disk_space_ &&
                    std::find(disks.begin(), disks.end(), space.path()) == disks.end())
                    disks.push_back(space.path());
    }
    // Deletions take long: the report's lock is not held meanwhile.
    for (const auto& disk : disks) {
        // An error on one disk is logged and the loop goes on, so an unreadable disk does not keep
        // the others from being cleaned.
        try {
            clean_disk(disk);
        } catch (const std::exception& e) {
            write(log::Severity::Warning, "cleaning \"" + disk + "\" failed: " + e.what());
        }
    }
    return true;
}

// Changes disk_cache_ without a lock, which relies on the component being declared Sequential. The
// returned reference points into the cache and ends when do_initialize clears it.
const std::vector<fs::path>& Disk_cleaner_component::find_cleanup_paths(const fs::path& disk) {
    const auto cached = disk_cache_.find(disk.string());
    if (cached != disk_cache_.end()) return cached->second;
    std::vector<fs::path> on_disk;
    for (const auto& path : cleanup_paths_) {
        // Climbs from the path towards the root until an ancestor equals the disk's path. For disk
        // "/data", the path "/data/rec" matches at its second step. For disk "/" every absolute
        // path matches, even one on a separately mounted file system, so this test by name alone
        // does not settle where a path lives; clean_disk compares the devices too.
        for (fs::path ancestor = path;; ancestor = ancestor.parent_path()) {
            if (equal_ignoring_case(ancestor.string(), disk.string())) {
                on_disk.push_back(path);
                break;
            }
            // The walk ends at the root, whose parent is itself.
            if (ancestor.parent_path() == ancestor || ancestor.parent_path().empty()) break;
        }
    }
    // An empty result is cached as well, so a disk without cleanup paths is not searched again at
    // each report.
    return disk_cache_.emplace(disk.string(), std::move(on_disk)).first->second;
}

void Disk_cleaner_component::clean_disk(const fs::path& disk) {
    if (!policy_factory_) return;
    // A path of another file system would never free this disk, only empty
    // itself.
    std::error_code error;
    const auto disk_device = device_of(disk, error);
    // Caught in do_process_sequentially, which logs it and moves on to the next disk.
    if (!disk_device) throw fs::filesystem_error("cannot read the disk", disk, error);
    std::vector<fs::path> paths;
    for (const auto& path : find_cleanup_paths(disk)) {
        // A directory that cannot be read, for instance because it does not exist yet, is left out
        // with a warning while the remaining ones are still cleaned. It stays in the cache and is
        // tried again next time.
        const auto device = device_of(path, error);
        if (!device)
            write(log::Severity::Warning, "cannot list \"" + path.string() + "\": " + error.message());
        else if (device == disk_device)
            paths.push_back(path);
    }
    // The policy gets just the paths found on this disk's device, so its deletions free space
    // where it is short.
    const auto policy = policy_factory_(paths);
    if (!policy->refresh_candidates()) {
        write(log::Severity::Debug, "no candidates to delete");
        return;
    }
    // The report may be stale: measure before the first deletion too.
    while (fs::space(disk).free < minimum_disk_space_) {
        // Free space is measured again after each removal, so deletion stops once the minimum is
        // reached. With a minimum of 100, 70 free and 20 gained per removal, it goes to 90 and
        // then 110, and ends after two. It also ends, possibly still below the minimum, when the
        // policy returns false.
        if (!policy->remove_next_candidate()) return;
    }
}

} // namespace tavin::cmp::msg
