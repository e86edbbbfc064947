/*
 * Checks how the walk over extension directories picks its entries and when a single file may be
 * loaded. The walk tests build a small tree under a temporary directory, run
 * find_extension_directories on it and compare the paths of the resulting map. The flag passed
 * with the paths turns on the stricter rules about writers and links, which is_safe_to_load
 * applies to one library. Where warnings matter, a Log_capture is created before the call it has
 * to observe.
 */
#include "tavin/xtn/extension_directories.h"

#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_extensions.h"
#include "tavin/xtn/is_safe_to_load.h"

namespace tavin::xtn {
namespace {

namespace fs = std::filesystem;
using tavin::test::write_extension_settings;

// Keeps the map's own iteration order, so comparing the result with a vector checks order as well
// as content.
std::vector<fs::path> keys(const Extension_directories& found) {
    std::vector<fs::path> result;
    for (const auto& [path, directory] : found) result.push_back(path);
    return result;
}

// The warning is the same for a file, a missing path and a directory that can't be listed.
std::string not_a_directory(const fs::path& path) {
    return "Extensions path '" + path.string() + "' is not a directory.";
}

class ExtensionDirectoriesTest : public testing::Test {
protected:
    tavin::test::Temp_dir dir;
    fs::path root = dir.path() / "root";
};

// Paths compare element by element, not as one string: A/B comes before A-x because its first
// element, A, is less than A-x. As plain text A-x would come first, since '-' sorts before '/'.
TEST_F(ExtensionDirectoriesTest, FindsSettingsDirectoriesInPathOrder) {
    write_extension_settings(root / "B", R"({"enabled": true})");
    write_extension_settings(root / "A" / "B", R"({"enabled": true})");
    write_extension_settings(root / "A", R"({"enabled": true, "name": "a"})");
    write_extension_settings(root / "A-x", "{}");
    fs::create_directories(root / "C" / "D");  // no settings: absent, still walked
    write_extension_settings(root / "C" / "D" / "E", "{}");
    const auto found = find_extension_directories({{root}, false});
    EXPECT_EQ(keys(found), (std::vector<fs::path>{root / "A", root / "A" / "B", root / "A-x", root / "B",
                                                  root / "C" / "D" / "E"}));
    EXPECT_EQ(found.at(root / "A").settings.get<std::string>("name"), "a");
    EXPECT_FALSE(found.at(root / "A").restricted_root);
}

TEST_F(ExtensionDirectoriesTest, RepeatedPathsAndLinkLoopsReachEachDirectoryOnce) {
    write_extension_settings(root / "A", "{}");
    write_extension_settings(root / "A" / "B", "{}");
    // A relative target is resolved from the directory holding the link, so up leads from root/A/B
    // back to root, and self leads from root/A to itself.
    fs::create_directory_symlink("../..", root / "A" / "B" / "up");
    fs::create_directory_symlink(".", root / "A" / "self");
    // root is given twice and root/A also by itself, yet A and A/B come out once, under their
    // plain paths rather than through a link.
    const auto found = find_extension_directories({{root, root / "A", root}, false});
    EXPECT_EQ(keys(found), (std::vector<fs::path>{root / "A", root / "A" / "B"}));
}

TEST_F(ExtensionDirectoriesTest, PathsThatAreNoDirectoriesAreSkipped) {
    write_extension_settings(root / "A", "{}");
    std::ofstream(dir / "file") << "x";
    tavin::test::Log_capture capture;
    const auto found = find_extension_directories({{dir / "file", dir / "missing", root}, false});
    EXPECT_EQ(keys(found), std::vector<fs::path>{root / "A"});
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning, not_a_directory(dir / "file")));
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning, not_a_directory(dir / "missing")));
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Info, "Looking for extensions in directory '" + root.string() + "'."));
}

TEST_F(ExtensionDirectoriesTest, UnparsableSettingsLeaveTheDirectoryWithEmptySettings) {
    // The text breaks off after the comma, so parsing fails. The directory keeps its entry, with
    // an empty settings tree.
    write_extension_settings(root / "A", R"({"enabled": true,)");
    tavin::test::Log_capture capture;
    const auto found = find_extension_directories({{root}, false});
    ASSERT_EQ(keys(found), std::vector<fs::path>{root / "A"});
    EXPECT_TRUE(found.at(root / "A").settings.empty());
    const auto texts = capture.texts();
    const std::string prefix = "No valid extension settings at '" + (root / "A" / "extension_settings.json").string() + "': ";
    // The parser's own wording follows the prefix, so just the start is compared; rfind from
    // position 0 can match nowhere else.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const auto& t) { return t.rfind(prefix, 0) == 0; }))
        << testing::PrintToString(texts);
}

TEST_F(ExtensionDirectoriesTest, UnlistableDirectoryIsSkippedWithAWarning) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists every directory";
    write_extension_settings(root / "A", "{}");
    write_extension_settings(root / "locked" / "inner", "{}");
    fs::permissions(root / "locked", fs::perms::none);
    tavin::test::Log_capture capture;
    const auto found = find_extension_directories({{root}, false});
    // Restored before the checks, as the contents of locked can't be listed or removed without it.
    fs::permissions(root / "locked", fs::perms::owner_all);
    EXPECT_EQ(keys(found), std::vector<fs::path>{root / "A"});
    EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning, not_a_directory(root / "locked")));
}

TEST_F(ExtensionDirectoriesTest, RestrictedWalkLeavesOutWhatOthersCouldHavePlanted) {
    write_extension_settings(root / "safe", "{}");
    // Only inner has settings. The restricted walk misses it because it doesn't descend into
    // group, whose writers could replace it.
    write_extension_settings(root / "group" / "inner", "{}");
    fs::permissions(root / "group", fs::perms::group_write, fs::perm_options::add);
    write_extension_settings(root / "others", "{}");
    fs::permissions(root / "others", fs::perms::others_write, fs::perm_options::add);
    write_extension_settings(dir / "outside", "{}");
    fs::create_directory_symlink(dir / "outside", root / "out");
    // in and safe are two names for one directory within root, so together they make one entry.
    // Which name becomes its key isn't checked.
    fs::create_directory_symlink("safe", root / "in");
    tavin::test::Log_capture capture;
    const auto found = find_extension_directories({{root}, true});
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->second.restricted_root, fs::canonical(root));
    const std::vector<std::pair<std::string, std::string>> skipped{
        {"group", "it is writable by group or others"},
        {"others", "it is writable by group or others"},
        {"out", "it leads out of '" + fs::canonical(root).string() + "'"}};
    for (const auto& [name, reason] : skipped) {
        EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning,
                           "Skipping extension path '" + (root / name).string() + "': " + reason + "."))
            << name << "\n" << testing::PrintToString(capture.texts());
    }
    // The same walk unrestricted takes them all.
    EXPECT_EQ(find_extension_directories({{root}, false}).size(), 4u);
}

TEST(IsSafeToLoad, OwnerAndWritersOfALibrary) {
    tavin::test::Temp_dir dir;
    const auto root = fs::canonical(dir.path());
    const auto library = root / "x.so";
    std::ofstream(library) << "x";
    struct Case {
        const char* name;
        fs::perms perms;
        bool safe;
    } cases[] = {
        {"owner only", fs::perms::owner_read | fs::perms::owner_write, true},
        {"readable by all", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, true},
        {"group writable", fs::perms::owner_all | fs::perms::group_write, false},
        {"others writable", fs::perms::owner_all | fs::perms::others_write, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::permissions(library, c.perms);
        EXPECT_EQ(is_safe_to_load(library, root), c.safe);
    }
    // Back to a mode that passes, so that ownership is the only ground left for refusal.
    fs::permissions(library, fs::perms::owner_all);
    if (::geteuid() == 0) {
        // Only root can give a file away.
        ASSERT_EQ(::chown(library.c_str(), 65534, 65534), 0);
        tavin::test::Log_capture capture;
        EXPECT_FALSE(is_safe_to_load(library, root));
        EXPECT_TRUE(tavin::test::logged(capture, log::Severity::Warning,
                           "Skipping extension path '" + library.string() +
                               "': it is owned by neither root nor the running user."));
    }
    // A link to a file outside the root.
    tavin::test::Temp_dir other;
    std::ofstream(other / "y.so") << "y";
    fs::create_symlink(other / "y.so", root / "y.so");
    // The link itself lies inside root and is refused for where it leads. A missing file gives
    // false too, not an exception.
    EXPECT_FALSE(is_safe_to_load(root / "y.so", root));
    EXPECT_FALSE(is_safe_to_load(root / "missing.so", root));
}

} // namespace
} // namespace tavin::xtn
