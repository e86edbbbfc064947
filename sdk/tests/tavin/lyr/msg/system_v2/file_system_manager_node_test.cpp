/*
 * Checks how File_system_manager_node lists a directory given by path or by shortcut, and how it
 * lists the drives when it gets neither. Each test has its own temporary tree, and APPDATA points
 * into it, so the shortcuts lead there and not to the user's real data. Requests go over the bus
 * through ask(), and the path, entries and errors of the response are compared. The test for
 * missing permission instead calls the node directly in a forked child that has given up its
 * rights.
 */
#include "tavin/lyr/msg/system_v2/file_system_manager_node.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <iostream>
#include <fstream>
#include <sstream>
#include <vector>

#include "bus_client_fixture.h"
#include "support/file_bytes.h"
#include "support/forked_child.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/FileSystem.pb.h"
#include "tavin/util/app/application_info.h"

namespace tavin::lyr::msg::system_v2 {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;
using test::Bus_client;
using test::write_file_bytes;
using Entry = pbc::FileSystemEntry;
using Entries = std::vector<std::pair<int, std::string>>;  // Type, Name
using Listing = pbc::ListDirectoryContentsResponseMessage;

// A directory is read in whatever order the file system gives, so listings are compared sorted, by
// type number first and then by name.
Entries sorted(Entries entries) {
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Keeps the order of the answer, which the test of the drives compares unsorted.
Entries entries_of(const Listing& listing) {
    Entries result;
    for (const auto& entry : listing.contents()) result.emplace_back(entry.type(), entry.name());
    return result;
}

// A request of LIST_DIRECTORY_CONTENTS.
struct Ask {
    // An absent path and an empty one are different messages; the test of the drives sends both.
    std::optional<std::string> path;
    std::optional<Entry::FileSystemShortcut> shortcut;
};

Control_message_safe make_request(const Ask& ask) {
    auto message = Bus_client::make_request(pbc::LIST_DIRECTORY_CONTENTS);
    auto* request = message->write()->mutable_request()->MutableExtension(
        pbc::ListDirectoryContentsRequestMessage::ListDirectoryContentsRequest);
    // Only fields that hold a value are set, so the node can tell an absent field from an empty
    // one.
    if (ask.path) request->set_path(*ask.path);
    if (ask.shortcut) request->set_shortcut(*ask.shortcut);
    return message;
}

// A block device of this machine, for the mount table fixtures.
std::optional<std::string> some_block_device() {
    // With an error code, a /dev that cannot be opened gives an empty loop instead of an
    // exception, and so no device.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/dev", error)) {
        struct stat status {};
        // stat() follows links, so a link to a block device counts as well.
        if (::stat(entry.path().c_str(), &status) == 0 && S_ISBLK(status.st_mode)) return entry.path().string();
    }
    return std::nullopt;
}

class FileSystemManagerNodeTest : public ::testing::Test {
protected:
    FileSystemManagerNodeTest() { node.register_on(bus); }

    pbc::ResponseBase ask(const Ask& ask) {
        const auto answer = client.ask(node.node_id(), make_request(ask));
        EXPECT_TRUE(answer);
        // ASSERT_TRUE works only in functions that return void, so a missing answer is recorded
        // above as a failure and an empty response goes back.
        if (!answer) return {};
        const auto reader = answer->read();
        EXPECT_TRUE(reader->has_response());
        // Returned as a copy, since the reader that gives access to the message ends with this
        // function.
        return reader->response();
    }

    static const Listing& listing(const pbc::ResponseBase& response) {
        // A reference into the response, so callers keep the response in a variable while they use
        // it.
        return response.GetExtension(Listing::ListDirectoryContentsResponse);
    }

    test::Temp_dir dir;
    // Declared before the node, so that the variable is in force when the Application_info is made
    // and during every request.
    test::Scoped_env appdata{"APPDATA", dir.path().c_str()};
    // The directories that APPLICATION_DATA and USER_DATA are expected to lead to, the second
    // inside the first.
    const fs::path application_data = dir / "Tavinworks" / "qelvane";
    const fs::path user_data = application_data / "user_data";
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    File_system_manager_node node{
        std::make_shared<util::app::Application_info>(boost::filesystem::path("/opt/qelvane"))};
    Bus_client client{bus};
};

TEST_F(FileSystemManagerNodeTest, ListsFilesAndDirectoriesWithBareNames) {
    const fs::path browsed = dir / "browsed";
    write_file_bytes(browsed / "file.txt", "x");
    fs::create_directories(browsed / "sub");
    // A link to a file is listed as a file under the link's own name.
    fs::create_symlink(browsed / "file.txt", browsed / "link");
    // A link without a target has no type to report, so it must be missing from the listing.
    fs::create_symlink(browsed / "gone", browsed / "broken");
    // Neither a file nor a directory, so it must be left out too.
    ASSERT_EQ(::mkfifo((browsed / "fifo").c_str(), 0600), 0);
    // The directory of this file is itself an entry in the application data case, while the file
    // is not: listings do not go into subdirectories.
    write_file_bytes(user_data / "notes.txt", "x");
    write_file_bytes(application_data / "presentation.json", "x");

    struct Case {
        const char* name;
        Ask ask;
        std::string path;
        Entries expected;
    };
    // The first case sends "/" along with a shortcut, and the shortcut wins. A path that is a file
    // or does not exist is no error: the answer repeats the path and has no entries.
    const std::vector<Case> cases{
        {"user data, path ignored", {"/", Entry::USER_DATA}, user_data.string(), {{Entry::FILE, "notes.txt"}}},
        {"application data",
         {std::nullopt, Entry::APPLICATION_DATA},
         application_data.string(),
         {{Entry::DIRECTORY, "user_data"}, {Entry::FILE, "presentation.json"}}},
        {"a directory",
         {browsed.string(), std::nullopt},
         browsed.string(),
         {{Entry::DIRECTORY, "sub"}, {Entry::FILE, "file.txt"}, {Entry::FILE, "link"}}},
        {"a file", {(browsed / "file.txt").string(), std::nullopt}, (browsed / "file.txt").string(), {}},
        {"a missing path", {(browsed / "none").string(), std::nullopt}, (browsed / "none").string(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = ask(c.ask);
        EXPECT_EQ(response.type(), pbc::LIST_DIRECTORY_CONTENTS);
        EXPECT_EQ(response.errors_size(), 0);
        EXPECT_EQ(listing(response).path(), c.path);
        EXPECT_EQ(sorted(entries_of(listing(response))), sorted(c.expected));
    }
}

// The kernel would list "browsed" for "browsed\0/..": a NUL anywhere is
// refused with an error and nothing is listed.
TEST_F(FileSystemManagerNodeTest, APathHoldingANulIsRefused) {
    write_file_bytes(dir / "browsed" / "file.txt", "x");
    // The length 4 is needed for "\0/..": without it the string would end at the NUL and the path
    // would be a plain "browsed". The second path is a single NUL.
    for (const std::string& path : {(dir / "browsed").string() + std::string("\0/..", 4), std::string(1, '\0')}) {
        SCOPED_TRACE(testing::PrintToString(path));
        const auto response = ask({path, std::nullopt});
        ASSERT_EQ(response.errors_size(), 1);
        EXPECT_EQ(response.errors(0).description(), "The path holds a NUL character.");
        EXPECT_EQ(listing(response).contents_size(), 0);
        // A refused path is not repeated, unlike a missing one.
        EXPECT_EQ(listing(response).path(), "");
        // A whole answer: the client's parse needs every required field.
        EXPECT_TRUE(response.IsInitialized()) << response.InitializationErrorString();
    }
}

TEST_F(FileSystemManagerNodeTest, DrivesAreRootThenBlockDeviceMountPointsAscending) {
    const auto device = some_block_device();
    if (!device) GTEST_SKIP() << "no block device in /dev";
    const fs::path table = dir / "mounts";
    // Five of the seven rows name the block device; tmpfs is no device and /dev/null is a
    // character device. Of the five, /mnt/b comes twice and counts once, which leaves four. In a
    // mount table \040 stands for a space, so "/a\040b" becomes "/a b".
    std::ofstream(table) << *device << " /mnt/b ext4 rw 0 0\n"
                         << *device << " / ext4 rw 0 0\n"
                         << "tmpfs /tmp tmpfs rw 0 0\n"
                         << "/dev/null /char ext4 rw 0 0\n"
                         << *device << " /a\\040b ext4 rw 0 0\n"
                         << *device << " /mnt/b ext4 rw 0 0\n"
                         << *device << " /a ext4 rw 0 0\n";
    EXPECT_EQ(File_system_manager_node::drives(table), (std::vector<std::string>{"/", "/a", "/a b", "/mnt/b"}));
    // The root is listed even when the table cannot be read.
    EXPECT_EQ(File_system_manager_node::drives(dir / "no-table"), (std::vector<std::string>{"/"}));

    // The node now reads the prepared table, so the answers do not depend on the mounts of this
    // machine.
    node.mount_table = table;
    // Three ways to ask for the drives: nothing set, an empty path, and the UNKNOWN shortcut,
    // which makes "/tmp" count for nothing.
    for (const auto& request : {Ask{}, Ask{"", std::nullopt}, Ask{"/tmp", Entry::UNKNOWN}}) {
        const auto response = ask(request);
        EXPECT_EQ(listing(response).path(), "");
        EXPECT_EQ(entries_of(listing(response)),
                  (Entries{{Entry::DISK, "/"}, {Entry::DISK, "/a"}, {Entry::DISK, "/a b"}, {Entry::DISK, "/mnt/b"}}));
    }
}

// Run as an unprivileged user in a child: root reads every directory.
TEST_F(FileSystemManagerNodeTest, UnreadableDirectoryIsReportedOnStandardErrorAndToTheClient) {
    const auto user = test::unprivileged_user();
    if (!user) GTEST_SKIP() << "no unprivileged user id can be taken";
    const fs::path locked = dir / "locked";
    write_file_bytes(locked / "secret.txt", "x");
    // Leaves group and others without any right, so the child's user cannot open it.
    fs::permissions(locked, fs::perms::owner_all);
    // Others need the execute right here to pass through; otherwise the child would already fail
    // at this directory and not at "locked".
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const auto request = make_request({locked.string(), std::nullopt});
    // The change of user stays in the child, so the parent can still remove the tree. Test
    // assertions made in the child would be lost to the parent, so the child returns its findings
    // as text and the parent checks them.
    const auto result = test::run_forked([&] {
        if (!test::become(*user)) throw std::runtime_error("setuid failed");
        std::ostringstream captured;
        // The old buffer is put back before "captured" ends, or std::cerr would write into a dead
        // object.
        auto* const old = std::cerr.rdbuf(captured.rdbuf());
        auto writer = request->write();
        // Only the calling thread lives on in a forked child, so the node is called directly and
        // not over the bus.
        node.list_directory_contents(*writer);
        std::cerr.rdbuf(old);
        const auto& response = writer->response();
        const auto& listing = response.GetExtension(Listing::ListDirectoryContentsResponse);
        std::string out = "contents=" + std::to_string(listing.contents_size()) + " path=" + listing.path() + "\n";
        // No line break is added, because the captured message brings its own.
        out += "stderr=" + captured.str();
        for (const auto& error : response.errors()) out += "error=" + error.description() + "\n";
        return out;
    });
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::istringstream lines(result.out);
    std::string summary, stderr_line, error_line, rest;
    std::getline(lines, summary);
    std::getline(lines, stderr_line);
    std::getline(lines, error_line);
    // A fourth line would mean a second message or a second error.
    EXPECT_FALSE(std::getline(lines, rest)) << result.out;
    EXPECT_EQ(summary, "contents=0 path=" + locked.string());
    EXPECT_NE(stderr_line.find("Permission denied"), std::string::npos) << result.out;
    // With the prefix cut off, the text on standard error must be word for word what the client
    // gets.
    EXPECT_EQ(error_line, "error=" + stderr_line.substr(std::string("stderr=").size()));
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
