/*
 * Checks that Disk_cleaner_component deletes the oldest directories under its cleanup paths when a
 * disk report shows too little free space. A report on "disk_usage" names disks; for each one
 * short of the minimum, the component finds the cleanup paths on it, lists their direct
 * subdirectories through the policy and removes them by age until the space suffices or none is
 * left. The fixture builds real directories with set ages, and the expected order comes from find
 * and sort, independent of the policy. Log lines show the steps that the file system alone cannot.
 */
#include "tavin/cmp/msg/disk_cleaner_component.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/earliest_modification_date_policy.h"
#include "tavin/cmp/path_values.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

namespace fs = std::filesystem;
using test::Component_runner;
using tavin::test::shell;
using tavin::test::shell_quote;

// Added to the present free space, this gives a minimum that deleting the small test directories
// cannot reach, so a cleaning runs until no candidate is left.
constexpr std::uint64_t tebibyte = std::uint64_t{1} << 40;

// The free bytes of the file system holding the path, as `stat -f` tells.
std::uint64_t free_bytes(const fs::path& path) {
    // %f is the number of free blocks and %S the block size those counts use; 1000 blocks of 4096
    // bytes give 4096000.
    const auto result = shell("stat -f -c '%f %S' " + shell_quote(path.string()));
    EXPECT_EQ(result.exit_code, 0);
    std::istringstream fields(result.out);
    std::uint64_t blocks = 0, size = 0;
    fields >> blocks >> size;
    return blocks * size;
}

// A directory holding a file, with the modification time given to touch -d.
void make_dir(const fs::path& path, const std::string& when) {
    fs::create_directories(path);
    // The file has to be written before touch runs: creating an entry sets the directory's
    // modification time to now and would undo the chosen age.
    std::ofstream(path / "data.bin") << "recorded";
    ASSERT_EQ(shell("touch -d " + shell_quote(when) + " " + shell_quote(path.string())).exit_code, 0);
}

// A System Status report: one disk entry per (path, free) pair.
Message_ptr report(const std::vector<std::pair<std::string, std::uint64_t>>& disks) {
    tavin::msg::container::v1::Message_builder builder(std::string{});
    auto info = builder.add_system_info();
    for (const auto& [path, free] : disks) info.add_space_info(path, 0, 0, free);
    return make_base_type_safe_message(builder.take_message());
}

// Each path becomes a separate value, as the property holds a list.
Property_values paths_value(const std::vector<fs::path>& paths) {
    Property_values values;
    for (const auto& path : paths) values.emplace_back(Directory_path(path));
    return values;
}

// The oldest first, as find and sort tell.
std::vector<fs::path> find_order(const std::vector<fs::path>& roots) {
    std::string command = "find";
    for (const auto& root : roots) command += " " + shell_quote(root.string());
    const auto result =
        shell(command + " -mindepth 1 -maxdepth 1 -type d -printf '%T@ %p\\n' | sort -n | cut -d' ' -f2-");
    EXPECT_EQ(result.exit_code, 0);
    std::vector<fs::path> order;
    std::istringstream lines(result.out);
    for (std::string line; std::getline(lines, line);) order.emplace_back(line);
    return order;
}

// Reads the order of removal from the log, as the disk afterwards shows only what is left. The
// path is the text between the prefix's closing quote character and the next one.
std::vector<fs::path> removed_in_order(const tavin::test::Log_capture& capture) {
    std::vector<fs::path> removed;
    const std::string prefix = "Disk_cleaner_component: removed \"";
    for (const auto& record : capture.records())
        if (record.text.starts_with(prefix))
            removed.emplace_back(record.text.substr(prefix.size(), record.text.find('"', prefix.size()) - prefix.size()));
    return removed;
}

class DiskCleanerTest : public ::testing::Test {
protected:
    // The ages alternate between the two paths: 2017 in p1, 2018 in p2, 2019 in p1, 2020 in p2,
    // 2021 in p1. Emptying one path after the other would therefore give a wrong order, and so
    // would going by creation order.
    DiskCleanerTest() {
        make_dir(p1 / "2019", "2019-03-01 12:00");
        make_dir(p2 / "2018", "2018-07-15 08:00");
        make_dir(p1 / "2021", "2021-01-01 00:00");
        make_dir(p2 / "2020", "2020-02-29 23:59");
        make_dir(p1 / "2017", "2017-05-05 05:05");
        std::ofstream(p1 / "loose.txt") << "a file is never a candidate";
    }

    std::unique_ptr<Component_runner> cleaner(const std::vector<fs::path>& paths, std::uint64_t minimum) {
        auto runner = std::make_unique<Component_runner>(std::make_shared<Disk_cleaner_component>(), "dc");
        // Both properties have to be set before initialize(), which checks the paths.
        runner->set("cleanup_paths", paths_value(paths)).set("minimum_disk_space", File_size(minimum));
        EXPECT_TRUE(runner->initialize() && runner->start());
        return runner;
    }

    // Symbolic links do not show up here, so tests that place links check them separately.
    std::vector<fs::path> remaining() const { return find_order({p1, p2}); }

    // Must stay above p1 and p2: members are initialised in order of declaration, and both paths
    // are built from it.
    tavin::test::Temp_dir root;
    const fs::path p1 = root.path() / "cam1";
    const fs::path p2 = root.path() / "cam2";
};

TEST_F(DiskCleanerTest, DeletesOldestFirstAcrossPathsAndKeepsFilesAndThePaths) {
    // Taken before the cleaning, while the directories still exist to be listed.
    const auto expected = find_order({p1, p2});
    ASSERT_EQ(expected.size(), 5u);
    Earliest_modification_date_policy policy({p1, p2});
    // The candidates are filled by this call, so it has to come before candidates() is read.
    ASSERT_TRUE(policy.refresh_candidates());
    EXPECT_EQ(policy.candidates(), expected);

    // Has to exist before the component runs, since the removal order is taken from the lines it
    // captures.
    tavin::test::Log_capture capture;
    auto runner = cleaner({p1, p2}, free_bytes(root.path()) + tebibyte);
    // The reported 0 free bytes are below the minimum, which sets off the cleaning.
    ASSERT_TRUE(runner->component().process("disk_usage", report({{root.path().string(), 0}}), "status"));
    EXPECT_EQ(removed_in_order(capture), expected);
    EXPECT_TRUE(remaining().empty());
    EXPECT_TRUE(fs::exists(p1 / "loose.txt"));
    EXPECT_TRUE(fs::is_directory(p1) && fs::is_directory(p2));
    // The component acts on the disk only; it sends no message on.
    EXPECT_TRUE(runner->outputs().empty());
}

TEST_F(DiskCleanerTest, DeletesNothingWithoutNeed) {
    // One listing serves all cases: as none may delete anything, each starts from the same five
    // directories.
    const auto all = remaining();
    const auto free = free_bytes(root.path());
    struct Case {
        const char* name;
        std::uint64_t minimum;
        std::uint64_t reported_free;
        std::string disk;
    };
    // With equal values nothing happens, so cleaning needs free space strictly below the minimum.
    // In the stale case the report says 0 but the disk really has more than free / 2, so the
    // component must measure the disk itself before deleting. In the last case ".../cam" begins
    // the text of ".../cam1" without being its parent, so paths are compared by whole components.
    const Case cases[] = {
        {"minimum 0", 0, 0, root.path().string()},
        {"free equal to the minimum", free + tebibyte, free + tebibyte, root.path().string()},
        {"a stale report: the disk has the minimum now", free / 2, 0, root.path().string()},
        {"another disk", free + tebibyte, 0, (root.path() / "elsewhere").string()},
        {"a sibling's path only shares a prefix", free + tebibyte, 0, (root.path() / "cam").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = cleaner({p1, p2}, c.minimum);
        ASSERT_TRUE(runner->component().process("disk_usage", report({{c.disk, c.reported_free}}), "status"));
        EXPECT_EQ(remaining(), all);
    }
}

TEST_F(DiskCleanerTest, MatchesTheDiskByAncestorIgnoringCaseOnTheSameFileSystem) {
    auto runner = std::make_unique<Component_runner>(std::make_shared<Disk_cleaner_component>(), "dc");
    auto& cleaner_component = dynamic_cast<Disk_cleaner_component&>(runner->component());
    // Joining with "" adds a trailing slash. The path must still match, and it comes back in the
    // form it was configured in.
    runner->set("cleanup_paths", paths_value({p1 / "", p2}));
    // Initialising is enough for find_cleanup_paths(); the component need not be started.
    ASSERT_TRUE(runner->initialize());
    const auto root_text = root.path().string();
    std::string upper = root_text;
    // The cast to unsigned char is needed because toupper() is undefined for negative values,
    // which a plain char may hold.
    for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(cleaner_component.find_cleanup_paths(root.path()), (std::vector<fs::path>{p1 / "", p2}));
    EXPECT_EQ(cleaner_component.find_cleanup_paths(upper), (std::vector<fs::path>{p1 / "", p2}));
    // A disk reported as the cleanup path itself matches that path, and p2 beside it does not.
    EXPECT_EQ(cleaner_component.find_cleanup_paths(p1), (std::vector<fs::path>{p1 / ""}));
    EXPECT_EQ(cleaner_component.find_cleanup_paths("/"), (std::vector<fs::path>{p1 / "", p2}));
    EXPECT_TRUE(cleaner_component.find_cleanup_paths(root.path() / "cam").empty());

    // A path under the reported disk's text on another file system is left
    // alone: deleting there would never free the disk.
    tavin::test::Scoped_env tmpdir("TMPDIR", "/dev/shm");
    tavin::test::Temp_dir other;
    // The rest needs a directory there; where it ended up elsewhere, the case would prove nothing
    // and is skipped.
    if (other.path().string().rfind("/dev/shm", 0) != 0) GTEST_SKIP() << "no /dev/shm";
    make_dir(other.path() / "rec" / "old", "2000-01-01");
    tavin::test::Log_capture capture;
    // "/dev" is an ancestor of the path by its text, but /dev/shm is usually a file system of its
    // own.
    auto shm = cleaner({other.path() / "rec"}, free_bytes("/dev") + tebibyte);
    ASSERT_TRUE(shm->component().process("disk_usage", report({{"/dev", 0}}), "status"));
    EXPECT_TRUE(fs::exists(other.path() / "rec" / "old"));
    // This line shows that the cleaning did start and found nothing to delete, as opposed to being
    // skipped because enough space was free.
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Debug, "Disk_cleaner_component: no candidates to delete"));
}

TEST_F(DiskCleanerTest, NeverFollowsLinksOrLeavesItsPaths) {
    tavin::test::Temp_dir outside;
    make_dir(outside.path() / "precious", "2000-01-01");
    // The two links differ in what following them would harm: the first leads to a directory that
    // contains "precious", the second straight to it.
    fs::create_directory_symlink(outside.path(), p1 / "0000-link");
    fs::create_directory_symlink(outside.path() / "precious", p2 / "0000-link");
    // -h changes the link itself and not its target. Dated 1999 it is older than all the real
    // directories, so it would be the first to go if links were candidates.
    ASSERT_EQ(shell("touch -h -d 1999-01-01 " + shell_quote((p1 / "0000-link").string())).exit_code, 0);
    auto runner = cleaner({p1, p2}, free_bytes(root.path()) + tebibyte);
    ASSERT_TRUE(runner->component().process("disk_usage", report({{root.path().string(), 0}}), "status"));
    EXPECT_TRUE(fs::exists(outside.path() / "precious" / "data.bin"));
    EXPECT_TRUE(fs::is_symlink(p1 / "0000-link"));
    EXPECT_TRUE(fs::is_symlink(p2 / "0000-link"));
    // All five real directories are gone, so the links were passed over while the cleaning went on
    // around them.
    EXPECT_TRUE(remaining().empty());
}

TEST_F(DiskCleanerTest, OneReportCleansADiskOnceAndGoesOnPastFailures) {
    tavin::test::Log_capture capture;
    // This path is never created, so listing it fails; p1 and p2 must be cleaned all the same.
    const auto missing = root.path() / "cam3";
    auto runner = cleaner({missing, p1, p2}, free_bytes(root.path()) + tebibyte);
    const auto disk = root.path().string();
    const std::string gone = (root.path() / "gone").string();
    // Three entries in one report: a disk that does not exist fails with a warning, the real disk
    // is cleaned, and its repetition is skipped although it again reports too little space.
    ASSERT_TRUE(
        runner->component().process("disk_usage", report({{gone, 0}, {disk, 0}, {disk, 1}}), "status"));
    EXPECT_TRUE(remaining().empty());
    // Only the start of the line is compared, because the failure's reason follows it.
    bool gone_logged = false;
    for (const auto& record : capture.records())
        gone_logged |= record.severity == log::Severity::Warning &&
                       record.text.starts_with("Disk_cleaner_component: cleaning \"" + gone + "\" failed: ");
    EXPECT_TRUE(gone_logged);
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning,
                                    "Disk_cleaner_component: cannot list \"" + missing.string() +
                                        "\": No such file or directory"));
    // Cleaned once: the second entry found no second listing to make.
    EXPECT_FALSE(tavin::test::logged(capture, log::Severity::Debug, "Disk_cleaner_component: no candidates to delete"));
}

TEST_F(DiskCleanerTest, ACandidateRemovedMeanwhileEndsTheCleaning) {
    Earliest_modification_date_policy policy({p1, p2});
    ASSERT_TRUE(policy.refresh_candidates());
    // A copy, so it stays valid when the policy drops the entry from its list.
    const auto oldest = policy.candidates().front();
    fs::remove_all(oldest);
    // The failed call removes nothing on disk but still uses up its candidate. The next call
    // therefore goes on with the second oldest, taking the count from four to three.
    EXPECT_FALSE(policy.remove_next_candidate());
    EXPECT_EQ(remaining().size(), 4u);
    EXPECT_TRUE(policy.remove_next_candidate());
    EXPECT_EQ(remaining().size(), 3u);
}

TEST(DiskCleanerComponent, RefusesUnsafePathsAndUnknownPolicies) {
    // "/" and "/home" lie too high, a trailing slash adds no depth, "recordings/" is relative, and
    // "/tmp/.." leads back to the root. Each is refused at initialize(), before any report can
    // cause a deletion.
    for (const char* path : {"/", "/home", "/home/", "recordings/", "/tmp/.."}) {
        SCOPED_TRACE(path);
        tavin::test::Log_capture capture;
        Component_runner runner(std::make_shared<Disk_cleaner_component>(), "dc");
        runner.set("cleanup_paths", paths_value({path}));
        EXPECT_FALSE(runner.initialize());
        EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Error,
                                        std::string("Disk_cleaner_component: refused cleanup path \"") + path +
                                            "\": it must be absolute and below a directory under the root"));
    }
    tavin::test::Log_capture capture;
    Component_runner runner(std::make_shared<Disk_cleaner_component>(), "dc");
    runner.set("cleanup_paths", paths_value({"/srv/recordings"}));
    // The name differs from the default policy's only in its lower-case "e", so policies are
    // looked up with case. The paths above are acceptable, which leaves the policy as the only
    // reason to fail.
    runner.component().replace_property(
        "cleanup_policy", make_string_property(Text("Cleanup Policy"), Text("Policy."),
                                               "tavin::cmp::msg::earliest_modification_date_policy"));
    EXPECT_FALSE(runner.initialize());
    EXPECT_TRUE(tavin::test::logged(
        capture, log::Severity::Error,
        "Disk_cleaner_component: invalid policy \"tavin::cmp::msg::earliest_modification_date_policy\""));
}

TEST(DiskCleanerComponent, DefaultsToRecordingsInTheUserDataDirectory) {
    tavin::test::Temp_dir data;
    // Has to be set before the component is constructed, since its default path is expected below
    // this directory.
    tavin::test::Scoped_env appdata("APPDATA", data.path().c_str());
    Disk_cleaner_component cleaner;
    const auto& access = cleaner.get_property_access();
    const auto paths = access.get_property("cleanup_paths")->get_values();
    ASSERT_EQ(paths.size(), 1u);
    const auto path = std::get<Directory_path>(paths[0]).path();
    EXPECT_EQ(path.string().rfind(data.path().string(), 0), 0u) << path;
    // The default is a subdirectory of "recordings", not that directory itself.
    EXPECT_EQ(path.parent_path().filename(), "recordings");
    // With a minimum of 0 no free space is too little, so nothing is deleted until a user sets a
    // value.
    EXPECT_EQ(std::get<File_size>(access.get_property("minimum_disk_space")->get_value()).bytes, 0u);
    EXPECT_EQ(access.get_property("cleanup_policy")->get_string_value(),
              "tavin::cmp::msg::Earliest_modification_date_policy");
}

} // namespace
} // namespace tavin::cmp::msg
