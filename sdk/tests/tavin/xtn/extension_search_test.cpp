/*
 * Checks where extensions are looked for: at the paths named in the options, else in the build
 * directory, else beside the program. resolve_extension_search gets the options, the program's
 * directory and an optional build path, and returns the paths with a restricted flag. Named paths
 * come back unrestricted and without a log record, while the default places are restricted and log
 * which one was chosen.
 */
#include "tavin/xtn/extension_search.h"

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <boost/program_options/variables_map.hpp>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tavin::xtn {
namespace {

namespace bpo = boost::program_options;
namespace fs = std::filesystem;
using Record = tavin::test::Log_capture::Record;

// The option's value is a vector of Boost paths, and boost::any hands it back only as that exact
// type, so the standard paths are converted through their native strings.
bpo::variables_map with_paths(const std::vector<fs::path>& paths) {
    std::vector<boost::filesystem::path> values;
    for (const auto& path : paths) values.emplace_back(path.native());
    bpo::variables_map map;
    map.insert({"extensions-path", bpo::variable_value(values, false)});
    return map;
}

TEST(ExtensionSearch, NamedPathsWinOverTheDefaultPlaces) {
    tavin::test::Temp_dir dir;
    // This deploy directory exists, and the build path passed below does too, so the named paths
    // win over two usable defaults.
    fs::create_directories(dir / "bin" / "extensions");
    tavin::test::Log_capture capture;
    // Given as named, in order, checked for nothing.
    const auto search = resolve_extension_search(with_paths({"/no/such", dir / "x", "/no/such"}), dir / "bin",
                                                 dir.path());
    EXPECT_EQ(search.paths, (std::vector<fs::path>{"/no/such", dir / "x", "/no/such"}));
    EXPECT_FALSE(search.restricted);
    EXPECT_TRUE(capture.records().empty());
}

TEST(ExtensionSearch, DefaultPlaces) {
    tavin::test::Temp_dir dir;
    const auto program = dir / "bin";
    fs::create_directories(dir / "build" / "extensions");
    std::ofstream(dir / "a-file") << "x";
    // The working directory's "extensions" never counts.
    fs::create_directories(dir / "work" / "extensions");
    tavin::test::Scoped_working_directory working(dir / "work");

    struct Case {
        const char* name;
        bool deploy;
        std::optional<fs::path> build;
        std::vector<fs::path> paths;
        std::vector<Record> log;
    } cases[] = {
        {"build directory first", true, dir / "build" / "extensions", {dir / "build" / "extensions"},
         {{log::Severity::Info, "Using build extensions path."}}},
        {"missing build directory", true, dir / "nothing", {program / "extensions"},
         {{log::Severity::Info, "Using deploy extensions path."}}},
        {"build path is a file", true, dir / "a-file", {program / "extensions"},
         {{log::Severity::Info, "Using deploy extensions path."}}},
        {"none compiled in", true, std::nullopt, {program / "extensions"},
         {{log::Severity::Info, "Using deploy extensions path."}}},
        {"nothing at all", false, std::nullopt, {}, {{log::Severity::Warning, "Extensions path not specified."}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, since the last one expects no deploy directory and would
        // otherwise find the one made before it.
        fs::remove_all(program);
        if (c.deploy) fs::create_directories(program / "extensions");
        tavin::test::Log_capture capture;
        const auto search = resolve_extension_search({}, program, c.build);
        EXPECT_EQ(search.paths, c.paths);
        EXPECT_TRUE(search.restricted);
        // Compares the complete log, so falling back from an unusable build path must add no
        // record of its own.
        EXPECT_EQ(capture.records(), c.log);
    }
}

} // namespace
} // namespace tavin::xtn
