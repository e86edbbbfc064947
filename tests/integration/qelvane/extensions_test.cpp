// Runs the built qelvane with test extensions: what the extension options
// print, how extensions end the program, and where it looks for them when
// no path is given.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qelvane_fixture.h"
#include "support/test_extensions.h"

namespace tavin::test {
namespace {

namespace fs = std::filesystem;

const char* const good = "tavin_test_extension";
// The blank before the newline belongs to the expected text: the list is printed with a space
// after each name, the last one included.
const std::string capabilities =
    "discoverer_factory program_options runnable_factory transformer_factory \n";

// Each test lays out directories under root, one per extension with a settings file and perhaps a
// library, then runs the program and compares what it prints and its exit code.
class QelvaneExtensionsTest : public QelvaneTest {
protected:
    // qelvane with the extensions of `root` only.
    Run_result with_extensions(std::vector<std::string> arguments) {
        // The path goes in front, so a test's own options follow it unchanged. Naming it
        // explicitly keeps the default search out of these runs.
        arguments.insert(arguments.begin(), {"--extensions-path", root.string()});
        return qelvane(arguments);
    }

    // dir belongs to the base class and is therefore ready when this initialiser runs.
    fs::path root = dir.path() / "ext";
};

TEST_F(QelvaneExtensionsTest, PrintExtensionsNamesEveryCapability) {
    write_extension_settings(root / "A", R"({"enabled": true})");
    install_test_extension(root / "A", good);
    const auto run = with_extensions({"--print-extensions"});
    EXPECT_EQ(run.exit_code, 0);
    // These settings give no name, so the report shows the class name; the last test sets a name
    // and sees that one instead. The leading newline ties the match to the start of a line.
    EXPECT_TRUE(contains(run.out, "\nCapabilities for extension tavin::test::Test_extension: " + capabilities))
        << run.out;
}

TEST_F(QelvaneExtensionsTest, PrintExtensionsSettingsWritesEveryFileWholeAsJson) {
    // Long enough to show that a settings text is printed whole and not cut at some buffer or
    // message length.
    const std::string long_note(1500, 'n');
    write_extension_settings(root / "A", R"({"enabled": true, "note": ")" + long_note + "\"}");
    install_test_extension(root / "A", good);
    write_extension_settings(root / "B", R"({"enabled": false})");
    // The text breaks off after the colon, so C stands for a settings file that is not valid JSON.
    write_extension_settings(root / "C", R"({"enabled": )");
    // The output is taken apart and parsed below, where a log line among the settings would spoil
    // the JSON; hence the Fatal level.
    const auto run = with_extensions({"--print-extensions-settings", "--log-to-stdout", "Fatal"});
    EXPECT_EQ(run.exit_code, 0);

    // The settings texts without their heads, one JSON value after another.
    const std::string head = "Settings for extension ";
    std::string json;
    std::vector<std::string> directories;
    // Each round takes the directory between the head and the next ": ", and the settings up to
    // the following head. The head has 23 characters, so with at = 0 and a directory of 4
    // characters the colon is at 27 and the settings start at 29. The last text has no head after
    // it and runs to the end of the output.
    for (auto at = run.out.find(head); at != std::string::npos;) {
        const auto colon = run.out.find(": ", at);
        ASSERT_NE(colon, std::string::npos) << run.out;
        directories.push_back(run.out.substr(at + head.size(), colon - at - head.size()));
        const auto next = run.out.find(head, colon);
        json += run.out.substr(colon + 2, next == std::string::npos ? std::string::npos : next - colon - 2);
        at = next;
    }
    // Disabled and unreadable settings are listed as well, in the order of the directory names.
    EXPECT_EQ(directories, (std::vector<std::string>{(root / "A").string(), (root / "B").string(), (root / "C").string()}));
    // The stream is a temporary that closes at the end of this statement, so jq finds the file
    // complete.
    std::ofstream(dir / "settings.json") << json;
    const auto parsed = shell("jq -c . " + shell_quote((dir / "settings.json").string()) + " 2>&1");
    EXPECT_EQ(parsed.exit_code, 0) << parsed.out;
    // jq -c writes one value per line. The booleans come out as strings, and the broken file of C
    // as an empty object.
    EXPECT_EQ(parsed.out, "{\"enabled\":\"true\",\"note\":\"" + long_note + "\"}\n{\"enabled\":\"false\"}\n{}\n");
}

TEST_F(QelvaneExtensionsTest, HelpShowsTheExtensionsGroupAndItsExitCodeEndsTheProgram) {
    write_extension_settings(root / "A", R"({"enabled": true})");
    install_test_extension(root / "A", good);
    auto run = with_extensions({"--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.out, "Test extension:\n  --test-extension-exit-code arg")) << run.out;

    run = with_extensions({"--test-extension-exit-code", "42"});
    // The extension's own option decides the exit code here. A value that is not a number fails
    // earlier, while the options are parsed, and gives 1.
    EXPECT_EQ(run.exit_code, 42) << run.out;
    run = with_extensions({"--test-extension-exit-code", "x"});
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_TRUE(contains(run.out, "Error parsing program options: the argument ('x') for option "
                                  "'--test-extension-exit-code' is invalid\n"))
        << run.out;
}

TEST_F(QelvaneExtensionsTest, ThrowingExtensionIsAParseError) {
    write_extension_settings(root / "F", R"({"enabled": true})");
    install_test_extension(root / "F", "tavin_test_extension_faulty");
    // No option is needed to provoke the error: the extension throws while it contributes its
    // options, and the program reports that like a mistake on the command line.
    const auto run = with_extensions({});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_TRUE(contains(run.out, "Error parsing program options: The faulty extension refuses its options.\n"))
        << run.out;
    EXPECT_FALSE(contains(run.out, "use count is not zero")) << run.out;
}

TEST_F(QelvaneExtensionsTest, DefaultDirectoryIsBesideTheExecutableAndOnlySafeLibrariesLoad) {
    // A copy of the program, so that "beside the executable" is ours.
    const auto program = dir / "bin" / "qelvane";
    // copy_file does not create missing directories, so bin has to exist first.
    fs::create_directories(program.parent_path());
    fs::copy_file(built_qelvane(), program);
    const auto beside = program.parent_path() / "extensions" / "A";
    write_extension_settings(beside, R"({"enabled": true, "name": "beside"})");
    const auto library = install_test_extension(beside, good);
    // Whatever the umask, only the owner may write there.
    for (const auto& path : {beside.parent_path(), beside, library})
        fs::permissions(path, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    // The program is started in this directory, which has an extensions folder of its own. Its
    // name "planted" must not show up, which proves that the search starts from the executable and
    // not from the working directory.
    const auto work = dir / "work";
    write_extension_settings(work / "extensions" / "P", R"({"enabled": true, "name": "planted"})");
    install_test_extension(work / "extensions" / "P", good);

    auto run = run_program(program, work, {"--print-extensions"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(contains(run.out, "Using deploy extensions path.")) << run.out;
    EXPECT_TRUE(contains(run.out, "Capabilities for extension beside: ")) << run.out;
    EXPECT_FALSE(contains(run.out, "planted")) << run.out;

    // Only the library changes, and by a single permission bit; its directories stay as they were.
    // The extension is then skipped with a message, and the run still ends with 0.
    fs::permissions(library, fs::perms::group_write, fs::perm_options::add);
    run = run_program(program, work, {"--print-extensions"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_FALSE(contains(run.out, "Capabilities for extension")) << run.out;
    EXPECT_TRUE(contains(run.out, "Skipping extension path '" + library.string() +
                                      "': it is writable by group or others."))
        << run.out;

    // Without the directory: one Warning, nothing loaded.
    fs::remove_all(program.parent_path() / "extensions");
    run = run_program(program, work, {"--print-extensions"});
    EXPECT_EQ(run.exit_code, 0);
    const auto first = run.out.find("Extensions path not specified.");
    EXPECT_NE(first, std::string::npos) << run.out;
    // Searching on from first + 1 shows that the message was printed once and not repeated.
    EXPECT_EQ(run.out.find("Extensions path not specified.", first + 1), std::string::npos) << run.out;
}

} // namespace
} // namespace tavin::test
