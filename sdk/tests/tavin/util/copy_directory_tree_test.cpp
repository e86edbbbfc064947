/*
 * Copies a small directory tree inside a temporary directory and reads the result back. The
 * fixture builds a new source for each test, with files at three depths and a symbolic link, and
 * the tests add to it what they need: an existing destination, a clashing file or a FIFO. Failures
 * are checked either by their text, through a helper that catches the exception, or by their type.
 */
#include "tavin/util/copy_directory_tree.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <boost/filesystem/operations.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tavin/core/exception.h"

namespace tavin::util {
namespace {

namespace fs = boost::filesystem;

// The temporary stream closes at the end of the statement, so the content is written before the
// next step reads or copies the file.
void write(const fs::path& path, const std::string& content) { std::ofstream(path.string()) << content; }

// A file that cannot be opened reads as empty, so a missing copy fails the comparison with its
// expected content.
std::string read(const fs::path& path) {
    std::ifstream in(path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Catches std::exception, which covers the function's own errors as well as fs::filesystem_error.
std::string error_of(const fs::path& source, const fs::path& destination, bool fail_if_exists) {
    try {
        copy_directory_tree(source, destination, fail_if_exists);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

class CopyDirectoryTreeTest : public testing::Test {
protected:
    CopyDirectoryTreeTest() {
        fs::create_directories(source / "sub" / "deeper");
        write(source / "a.txt", "a");
        write(source / "sub" / "b.txt", "b");
        write(source / "sub" / "deeper" / "c.txt", "c");
        // The target is relative, so a copied link leads to the a.txt beside it in the copy, not
        // back to the source.
        fs::create_symlink("a.txt", source / "link");
    }
    // Members initialise in this order, before the constructor body: root needs dir, and source
    // needs root.
    test::Temp_dir dir;
    fs::path root{dir.path().string()};
    fs::path source = root / "source";
};

TEST_F(CopyDirectoryTreeTest, CopiesTheWholeTreeIntoANewDirectory) {
    copy_directory_tree(source, root / "copy", true);
    EXPECT_EQ(read(root / "copy" / "a.txt"), "a");
    EXPECT_EQ(read(root / "copy" / "sub" / "b.txt"), "b");
    EXPECT_EQ(read(root / "copy" / "sub" / "deeper" / "c.txt"), "c");
    // is_symlink does not follow the link, so a copy that had turned it into a regular file would
    // fail here.
    EXPECT_TRUE(fs::is_symlink(root / "copy" / "link"));
    EXPECT_EQ(fs::read_symlink(root / "copy" / "link"), fs::path("a.txt"));
}

TEST_F(CopyDirectoryTreeTest, IntoAnExistingDestinationCopiesNewFilesAndStopsAtAnExistingOne) {
    fs::create_directories(root / "copy" / "sub");
    write(root / "copy" / "keep.txt", "keep");
    copy_directory_tree(source, root / "copy", false);
    EXPECT_EQ(read(root / "copy" / "keep.txt"), "keep");
    EXPECT_EQ(read(root / "copy" / "sub" / "deeper" / "c.txt"), "c");

    // A second copy meets entries that are already there: the library's
    // error names the existing target; nothing is overwritten.
    write(root / "copy" / "a.txt", "changed");
    const auto error = error_of(source, root / "copy", false);
    // The order in which a directory is listed is unspecified, so which entry clashes first is
    // open; the check looks only for the destination's path.
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_NE(error.find((root / "copy").string()), std::string::npos) << error;
    EXPECT_EQ(read(root / "copy" / "a.txt"), "changed");
}

TEST_F(CopyDirectoryTreeTest, FailsWithPreciseMessages) {
    const auto file = source / "a.txt";
    const auto missing = root / "missing";
    fs::create_directory(root / "existing");
    // A regular file as source gives the same message as a missing one. The existing destination
    // is an error here because its flag is true.
    struct Case {
        fs::path source, destination;
        bool fail_if_exists;
        std::string error;
    } cases[] = {
        {missing, root / "d1", false,
         "tavin::util: Source directory \"" + missing.string() + "\" does not exist or is not a directory."},
        {file, root / "d2", false,
         "tavin::util: Source directory \"" + file.string() + "\" does not exist or is not a directory."},
        {source, root / "existing", true,
         "tavin::util: Destination directory \"" + (root / "existing").string() + "\" already exists."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(error_of(c.source, c.destination, c.fail_if_exists), c.error);
    }
    // A destination whose parent is missing: the library's error.
    EXPECT_THROW(copy_directory_tree(source, root / "no" / "parent", false), fs::filesystem_error);
}

TEST_F(CopyDirectoryTreeTest, EntriesOfOtherKindsFail) {
    // Asserted, because without the FIFO the copy would have nothing to refuse.
    ASSERT_EQ(::mkfifo((source / "fifo").c_str(), 0600), 0);
    EXPECT_THROW(copy_directory_tree(source, root / "copy", false), fs::filesystem_error);
}

} // namespace
} // namespace tavin::util
