/*
 * Writes, reads and links files in a temporary directory and checks the outcome with separate byte
 * helpers, so an error shared by the reading and writing functions would still show. The plain
 * pair follows a link to the file it names. The pair ending in _beneath takes a root and a
 * relative path, and refuses links and paths that lead out of the root. A refused read gives an
 * empty string, a refused write an error code, which is false on success.
 */
#include "tavin/util/text_file.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <chrono>

#include "support/file_bytes.h"
#include "support/forked_child.h"
#include "support/temp_dir.h"

namespace tavin::util {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::read_file_bytes;
using test::Temp_dir;
using test::write_file_bytes;

std::size_t entries_in(const fs::path& directory) {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(directory)) ++count;
    return count;
}

TEST(TextFile, BytesComeBackUnchanged) {
    Temp_dir dir;
    const std::string cases[] = {
        "",
        "line\r\nother\rlast\n",
        "nul\0and\xff\xfe high bytes"s,
        std::string(300 * 1024, 'x'),
    };
    // The cases share one path: the first write has to create "deep/er", and each later one
    // replaces the file that the case before it left.
    for (const auto& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const fs::path path = dir / "deep" / "er" / "file.txt";
        ASSERT_FALSE(write_text_file(path, bytes));
        EXPECT_EQ(read_text_file(path), bytes);
        EXPECT_EQ(read_file_bytes(path), bytes);
        EXPECT_EQ(entries_in(path.parent_path()), 1u) << "no temporary file stays";
    }
}

TEST(TextFile, ReadsOnlyRegularFiles) {
    Temp_dir dir;
    fs::create_directory(dir / "directory");
    // Nothing opens this FIFO for writing, so an ordinary blocking open for reading would wait
    // here without end.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    write_file_bytes(dir / "file", "text");
    fs::create_symlink(dir / "file", dir / "link");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(read_text_file(dir / "missing"), "");
    EXPECT_EQ(read_text_file(dir / "directory"), "");
    EXPECT_EQ(read_text_file(dir / "fifo"), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "a FIFO is not waited on";
    EXPECT_EQ(read_text_file(dir / "link"), "text");
}

TEST(TextFile, WriteThroughALinkReplacesTheFileItNames) {
    Temp_dir dir;
    write_file_bytes(dir / "real.ini", "old");
    fs::create_symlink(dir / "real.ini", dir / "settings.ini");
    ASSERT_FALSE(write_text_file(dir / "settings.ini", "new"));
    EXPECT_TRUE(fs::is_symlink(dir / "settings.ini"));
    EXPECT_EQ(read_file_bytes(dir / "real.ini"), "new");
}

// A write cut short (here by a file size limit) fails and leaves the old
// file whole; the limit is set in a child so the test process keeps its own.
TEST(TextFile, FailedWriteLeavesTheOldFileWhole) {
    Temp_dir dir;
    const fs::path path = dir / "projection_setup.json";
    write_file_bytes(path, "old contents");
    const auto result = test::run_forked([&] {
        // SIGXFSZ ends a process by default. Ignored, it lets the write fail with EFBIG instead,
        // which the child reports as the error's message: 4096 bytes do not fit the limit of 64.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
        const auto error = write_text_file(path, std::string(4096, 'n'));
        return error ? error.message() : std::string("written");
    });
    ASSERT_EQ(result.exit_code, 0) << result.out;
    EXPECT_EQ(result.out, std::make_error_code(std::errc::file_too_large).message());
    EXPECT_EQ(read_file_bytes(path), "old contents");
    EXPECT_EQ(entries_in(dir.path()), 1u) << "the partial file is removed";
}

TEST(TextFileBeneath, NeverFollowsALinkOutOfTheDirectory) {
    Temp_dir dir;
    const fs::path root = dir / "root";
    const fs::path outside = dir / "outside";
    fs::create_directories(root / "sub");
    fs::create_directories(outside);
    write_file_bytes(outside / "secret", "kept");
    fs::create_symlink(outside / "secret", root / "file-link");
    fs::create_symlink(outside, root / "dir-link");

    using namespace std::string_literals;
    // The error tells where the path was stopped: a link as the last part counts as a link too
    // many, a link in the middle as something that is not a directory, and climbing above the root
    // as not permitted. The "s" suffix keeps the embedded NUL bytes, which a plain literal would
    // cut off at the first one.
    const struct {
        std::string relative;
        std::errc write_error;
    } refused[] = {
        {"file-link", std::errc::too_many_symbolic_link_levels},
        {"dir-link/secret", std::errc::not_a_directory},
        {"sub/../../outside/secret", std::errc::permission_denied},
        {"..", std::errc::permission_denied},
        // The kernel would read "fresh/.." and "..": compared as it reads.
        {"fresh/..\0x/..\0/outside/secret"s, std::errc::invalid_argument},
        {"sub/secret\0"s, std::errc::invalid_argument},
    };
    // "kept" is not empty, so a read that got out of the root would differ from "". The checks
    // after the write show that it changed neither the outside file nor the link itself.
    for (const auto& c : refused) {
        SCOPED_TRACE(testing::PrintToString(c.relative));
        EXPECT_EQ(read_text_file_beneath(root, c.relative), "");
        EXPECT_EQ(write_text_file_beneath(root, c.relative, "replaced"), c.write_error);
        EXPECT_EQ(read_file_bytes(outside / "secret"), "kept");
        EXPECT_TRUE(fs::is_symlink(root / "file-link"));
    }

    ASSERT_FALSE(write_text_file_beneath(root, "new/deeper/notes.txt", "inside"));
    EXPECT_EQ(read_file_bytes(root / "new" / "deeper" / "notes.txt"), "inside");
    EXPECT_EQ(read_text_file_beneath(root, "new/deeper/notes.txt"), "inside");
}

} // namespace
} // namespace tavin::util
