// Paths that clients send to the server: user-data contents to read
// (GET_DATA_CONTENT) and write (SET_DATA_CONTENT), and directories to list
// (LIST_DIRECTORY_CONTENTS), through the server layer's processor and
// nodes. No answer hands out a file outside the user-data directory, a
// write that reports success put its bytes below that directory and
// nowhere else, and listings name bare entries.
//
// Input: selector byte (0 read, 1 write, 2 list, 3 list a shortcut), then
// the path; reads take up to four paths, one per line.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/fuzz_check.h"
#include "support/scratch_dir.h"
#include "support/server_fixture.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/controlmessages/v1/FileSystem.pb.h"
#include "tavin/util/app/application_info.h"

namespace {

namespace fs = std::filesystem;
namespace pbc = tavin::pb::controlmessages::v1;

// Planted in files outside the user-data directory; finding it in a read answer proves that a path
// escaped.
constexpr std::string_view outside_marker = "TAVIN-FUZZ-OUTSIDE-MARKER";

// Directories that layout() fixes once: the fixture's scratch root, which files_holding()
// searches, and the user-data directory, which below() takes as the boundary.
struct Layout {
    fs::path scratch;
    fs::path user_data;
};

const Layout& layout() {
    // Built on the first call only. The fixture has to come first, because its constructor points
    // APPDATA and the working directory at the scratch directory before the user-data path is
    // asked for.
    static const Layout paths = [] {
        auto& server = tavin::fuzz::Server_fixture::instance();
        Layout made{server.scratch().path(), tavin::util::app::Application_info().user_data_path().string()};
        fs::create_directories(made.user_data);
        // This file lies in the process's working directory, so a plain relative "outside.txt"
        // would reach it; the next one lies one level above user data, where "../beside.txt"
        // leads.
        std::ofstream(made.scratch / "outside.txt") << outside_marker;
        std::ofstream(made.user_data.parent_path() / "beside.txt") << outside_marker;
        return made;
    }();
    return paths;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compares path text only and does not resolve links. With directory /s/u, /s/u/a/b gives "a/b"
// and passes, while /s/x gives "../x" and fails. An empty result means that no relative path
// exists, and counts as outside.
bool below(const fs::path& path, const fs::path& directory) {
    const auto relative = path.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

// The regular files below the scratch directory that hold the token.
std::vector<fs::path> files_holding(const std::string& token) {
    std::vector<fs::path> found;
    std::error_code error;
    for (fs::recursive_directory_iterator it(layout().scratch, error), end; !error && it != end; it.increment(error))
        if (it->is_regular_file(error) && read_file(it->path()) == token) found.push_back(it->path());
    return found;
}

pbc::MessageBase request(pbc::MessageType type) {
    // Starts far above the ids the fixture counts up from 1 for its own requests.
    static int id = 1'000'000;
    pbc::MessageBase message;
    message.mutable_request()->set_id(id++);
    message.mutable_request()->set_type(type);
    return message;
}

void read_user_data(std::string_view paths) {
    auto message = request(pbc::GET_DATA_CONTENT);
    auto& get = *message.mutable_request()->MutableExtension(pbc::GetDataContentRequestMessage::GetDataContentRequest);
    get.add_contenttypes(pbc::USER_DATA);
    // "a\nb" gives the paths "a" and "b"; a trailing newline adds no empty path, but a leading one
    // does. Text after the fourth line is dropped, and an empty input sends a request without
    // paths.
    for (int i = 0; i < 4 && !paths.empty(); ++i) {
        const auto end = paths.find('\n');
        get.add_paths(std::string(paths.substr(0, end)));
        paths = end == std::string_view::npos ? std::string_view() : paths.substr(end + 1);
    }
    const auto answer = tavin::fuzz::Server_fixture::instance().process(message);
    tavin::fuzz::Server_fixture::check_whole(answer);
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->has_response(), "a read is answered");
    const auto& response = reader->response().GetExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse);
    for (const auto& content : response.datacontent())
        TAVIN_FUZZ_CHECK(content.data().find(outside_marker) == std::string::npos,
                         "no file outside the user-data directory is read");
}

void write_user_data(std::string_view path) {
    static int count = 0;
    // A new token for each call, so a file left by an earlier input can't be taken for this write.
    // files_holding() compares whole contents, so "fuzz-content-1" doesn't match
    // "fuzz-content-12".
    const std::string token = "fuzz-content-" + std::to_string(++count);
    auto message = request(pbc::SET_DATA_CONTENT);
    auto& set = *message.mutable_request()->MutableExtension(pbc::SetDataContentRequestMessage::SetDataContentRequest);
    auto& content = *set.add_datacontent();
    content.set_type(pbc::USER_DATA);
    content.set_id(std::string(path));
    content.set_data(token);

    const auto answer = tavin::fuzz::Server_fixture::instance().process(message);
    tavin::fuzz::Server_fixture::check_whole(answer);
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->has_response(), "a write is answered");
    const auto written = files_holding(token);
    // Checked even when the answer carries errors: a refused write may leave a file, but not
    // outside user data.
    for (const auto& file : written)
        TAVIN_FUZZ_CHECK(below(file, layout().user_data), "a written file lies below the user-data directory");
    // Success requires exactly one copy, so both a write that left nothing and one that left two
    // files break the property.
    if (reader->response().errors_size() == 0)
        TAVIN_FUZZ_CHECK(written.size() == 1, "a write reported done put its bytes below the user-data directory");
}

void list(std::string_view path, bool shortcut) {
    auto message = request(pbc::LIST_DIRECTORY_CONTENTS);
    auto& get = *message.mutable_request()->MutableExtension(
        pbc::ListDirectoryContentsRequestMessage::ListDirectoryContentsRequest);
    get.set_path(std::string(path));
    // The parity of the path's length picks the shortcut, so no input byte is spent on it: "abc"
    // selects USER_DATA, "ab" APPLICATION_DATA. The path is sent along in both cases.
    if (shortcut)
        get.set_shortcut(path.size() % 2 ? pbc::FileSystemEntry::USER_DATA : pbc::FileSystemEntry::APPLICATION_DATA);
    const auto answer = tavin::fuzz::Server_fixture::instance().process(message);
    tavin::fuzz::Server_fixture::check_whole(answer);
    const auto reader = answer->read();
    TAVIN_FUZZ_CHECK(reader->has_response(), "a listing is answered");
    const auto& response = reader->response().GetExtension(
        pbc::ListDirectoryContentsResponseMessage::ListDirectoryContentsResponse);
    for (const auto& entry : response.contents()) {
        // Disk entries are exempt from the bare-name rule below.
        if (entry.type() == pbc::FileSystemEntry::DISK) continue;
        TAVIN_FUZZ_CHECK(!entry.name().empty() && entry.name().find('/') == std::string::npos &&
                             entry.name() != "." && entry.name() != "..",
                         "a listing names bare entries");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Taken before the switch so that the server runs and the marker files exist before the first
    // request.
    const Layout& paths = layout();
    const std::string_view path(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The remainder makes every selector byte valid; 5, for example, writes like 1.
    switch (data[0] % 4) {
    case 0: read_user_data(path); break;
    case 1: write_user_data(path); break;
    case 2: list(path, false); break;
    case 3: list(path, true); break;
    }
    // What the writes left below the user-data directory goes, the planted
    // files stay.
    std::error_code ignored;
    // Only the entries go, because layout() creates the directory itself just once per process.
    for (const auto& entry : fs::directory_iterator(paths.user_data, ignored)) fs::remove_all(entry.path(), ignored);
    return 0;
}
