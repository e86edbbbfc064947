/*
 * Checks how presentation settings are found, loaded and read: the path comes from the parsed
 * program options, the file becomes a property tree, and typed readers take values out of it by
 * class name and key. The path test works on the process-wide po::variables() and leaves that map
 * cleared for whatever test runs next. The loading test uses real files in a temporary directory,
 * while the typed readers get trees parsed from strings. What cannot be loaded or read is expected
 * to come back as an absent value or the caller's default, not as an exception.
 */
#include "tavin/lyr/prs/presentation_settings.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/filesystem/operations.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/variables_map.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/po/options.h"

namespace tavin::lyr::prs {
namespace {

namespace bpo = boost::program_options;
namespace fs = boost::filesystem;

// Both spliced into the JSON and passed to the readers, so the fixtures and the lookups agree on
// the class key.
const std::string clock_class = "tavin::lyr::prs::Playback_clock_node";

// A mistake in a fixture makes read_json throw, so the test fails instead of running on an empty
// tree.
Settings settings_of(const std::string& json) {
    std::istringstream in(json);
    Settings settings;
    boost::property_tree::read_json(in, settings);
    return settings;
}

// Parses the arguments into po::variables() for the test's lifetime.
class Parsed_options {
public:
    explicit Parsed_options(std::vector<std::string> arguments) {
        // Clearing comes first because store does not replace a value that an earlier store put in
        // the map.
        po::variables().clear();
        bpo::store(bpo::command_line_parser(arguments).options(po::options()).run(), po::variables());
        bpo::notify(po::variables());
    }
    ~Parsed_options() { po::variables().clear(); }
};

TEST(PresentationSettings, FilePathComesFromTheOption) {
    {
        // Without arguments, store still fills in the declared defaults, which is where this path
        // comes from.
        const Parsed_options parsed({});
        const auto default_path = settings_file_path();
        EXPECT_EQ(default_path.filename(), "presentation.json");
        EXPECT_TRUE(default_path.is_absolute());
    }
    {
        const Parsed_options parsed({"--presentation-settings", "/data/a b/prs.json"});
        EXPECT_EQ(settings_file_path(), fs::path("/data/a b/prs.json"));
    }
    // An empty map lacks even the default, which gives an empty path instead of an exception.
    po::variables().clear();
    EXPECT_TRUE(settings_file_path().empty());

    // Inserting directly bypasses the parser, so the option can hold a std::string, a type the
    // reader does not accept.
    po::variables().insert({settings_file_option, bpo::variable_value(boost::any(std::string("x")), false)});
    EXPECT_THROW(settings_file_path(), boost::bad_any_cast);
    po::variables().clear();
}

TEST(PresentationSettings, UnreadableFilesLeaveTheDefaults) {
    const test::Temp_dir dir;
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before anything reads it.
    std::ofstream(dir / "good.json") << R"({"class": {")" << clock_class << R"(": {"play-on-set-playback-time": false}}})";
    std::ofstream(dir / "bad.json") << R"({"class": )";
    std::filesystem::create_directory(dir / "folder.json");

    const struct {
        const char* name;
        fs::path path;
        bool read;
        bool error_logged;
    } cases[] = {
        {"empty path", fs::path(), false, false},
        {"missing file", (dir / "missing.json").string(), false, false},
        {"directory", (dir / "folder.json").string(), false, false},
        {"malformed JSON", (dir / "bad.json").string(), false, true},
        {"good file", (dir / "good.json").string(), true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case keeps the record count below free of earlier cases.
        const test::Log_capture log;
        const auto settings = read_settings_file(c.path);
        EXPECT_EQ(settings.has_value(), c.read);
        if (settings) {
            // An empty optional does not equal false, so this also proves that the setting was
            // found.
            EXPECT_EQ(read_bool_setting(*settings, clock_class, "play-on-set-playback-time"), false);
        }
        const auto texts = log.texts();
        if (c.error_logged) {
            ASSERT_EQ(texts.size(), 1u);
            // Searching backwards from position 0 can match just at the start, which makes this a
            // prefix check.
            EXPECT_EQ(texts[0].rfind("Error reading settings file: ", 0), 0u) << texts[0];
            EXPECT_NE(texts[0].find("bad.json"), std::string::npos) << texts[0];
        } else {
            EXPECT_TRUE(texts.empty());
        }
    }
}

TEST(PresentationSettings, TypedReadersKeepTheDefaultForWhatTheyCannotRead) {
    // The JSON parser stores scalars as text, so the unquoted true reads like the quoted one.
    const auto settings = settings_of(R"({"class": {")" + clock_class + R"(": {
        "t": "true", "f": "false", "one": " 1 ", "zero": "0", "padded": "\t true\n",
        "no": "no", "two": "2", "empty": "", "json-true": true, "Mixed-Case": "true", "name": "Live mode"}}})");
    // An empty expected value means the reader gives no answer: " 1 " is trimmed and read as true,
    // but "2" and "no" are not taken as booleans, and "mixed-case" misses the key "Mixed-Case".
    const struct {
        const char* key;
        std::optional<bool> expected;
    } bools[] = {
        {"t", true},         {"f", false},      {"one", true},          {"zero", false},
        {"padded", true},    {"no", {}},        {"two", {}},            {"empty", {}},
        {"json-true", true}, {"mixed-case", {}}, {"missing", {}},
    };
    for (const auto& row : bools) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(read_bool_setting(settings, clock_class, row.key), row.expected);
    }
    EXPECT_EQ(read_string_setting(settings, clock_class, "name", "x"), "Live mode");
    EXPECT_EQ(read_string_setting(settings, clock_class, "Name", "x"), "x");
    EXPECT_EQ(read_string_setting(settings, "tavin::lyr::prs::Other", "name", "x"), "x");
    // A setting that is present but empty is told apart from a missing one, so no default takes
    // its place.
    EXPECT_EQ(find_string_setting(settings, clock_class, "empty"), std::string());
}

} // namespace
} // namespace tavin::lyr::prs
