/*
 * Drives a Data_content_node and checks what its GET and SET answers hold, which files change on
 * disk and which update events come out. All tests but the last go through the bus: a helper
 * builds the request, answer_of sends it and copies out the response, and small readers take
 * types, ids and data from the extension. The files live in a fresh temporary directory per test,
 * so a path, a missing file or a leftover can be checked exactly. The last test calls the node
 * directly, because it lowers a limit that holds for the whole process.
 */
#include "tavin/lyr/msg/system_v2/pimpl/data_content_node.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <regex>

#include "../bus_client_fixture.h"
#include "support/file_bytes.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/DataContent.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/options.h"
#include "tavin/util/app/application_info.h"

namespace tavin::lyr::msg::system_v2::pimpl {
namespace {

namespace pbc = tavin::pb::controlmessages::v1;
namespace fs = std::filesystem;
using namespace std::string_literals;
using test::Bus_client;
using test::read_file_bytes;
using test::write_file_bytes;
using Types = std::vector<pbc::DataContentType>;
using Contents = std::vector<std::pair<int, std::string>>;  // Type, Id

// An empty id leaves the field unset, which in the message is not the same as an id that is
// present and empty.
pbc::DataContent content(pbc::DataContentType type, const std::string& data, const std::string& id = "") {
    pbc::DataContent result;
    result.set_type(type);
    result.set_data(data);
    if (!id.empty()) result.set_id(id);
    return result;
}

// The template as the option library describes the registry: one block per
// option, its parameter text without "arg (=" and ")", a switch as "true".
std::string reference_template(const boost::program_options::options_description& registry) {
    // Either alternative is replaced by nothing, so "arg (=Error)" becomes "Error". An option
    // without a default has the plain text "arg", which matches neither and stays.
    static const std::regex former(R"((arg\s*\(\=)|\))");
    std::string text;
    for (const auto& option : registry.options()) {
        const std::string value = option->semantic()->min_tokens() == 0
                                      ? "true"
                                      : std::regex_replace(option->format_parameter(), former, "");
        // Each line break in a description is followed by "#  " again, so a description of several
        // lines stays commented out as a whole. The blank line ends the block.
        text += "#" + option->long_name() + "=" + value + "\n#  " +
                std::regex_replace(option->description(), std::regex("\n"), "\n#  ") + "\n\n";
    }
    return text;
}

// A node on a real system bus, its files in a temporary per-user data
// directory (APPDATA) for the program "qelvane".
class DataContentNodeTest : public ::testing::Test {
protected:
    // The content directory is only named here, while user_data is created. The SET test relies on
    // that difference when it checks that the node makes the missing directory itself.
    DataContentNodeTest() {
        node.data_content_option.value = boost::filesystem::path((dir / "content").native());
        node.register_on(bus);
        connection = node.change_signal().connect([this](const Control_message_safe& event) { events.put(event); });
        fs::create_directories(user_data);
    }

    // The answer of a GET, with the extension when `request` is given.
    pbc::ResponseBase ask_get(const pbc::GetDataContentRequestMessage* request) {
        // A null request leaves the extension off altogether. That is a case of its own: the node
        // then answers with settings and projection setup, while an extension with an empty type
        // list gets no contents.
        auto message = Bus_client::make_request(pbc::GET_DATA_CONTENT);
        if (request)
            *message->write()->mutable_request()->MutableExtension(
                pbc::GetDataContentRequestMessage::GetDataContentRequest) = *request;
        return answer_of(message);
    }

    pbc::ResponseBase ask_get(const Types& types, const std::vector<std::string>& paths = {}) {
        pbc::GetDataContentRequestMessage request;
        for (const auto type : types) request.add_contenttypes(type);
        for (const auto& path : paths) request.add_paths(path);
        return ask_get(&request);
    }

    pbc::SetDataContentRequestMessage set_request(const std::vector<pbc::DataContent>& contents) {
        pbc::SetDataContentRequestMessage request;
        for (const auto& c : contents) *request.add_datacontent() = c;
        return request;
    }

    pbc::ResponseBase ask_set(const std::vector<pbc::DataContent>& contents) {
        auto message = Bus_client::make_request(pbc::SET_DATA_CONTENT);
        *message->write()->mutable_request()->MutableExtension(
            pbc::SetDataContentRequestMessage::SetDataContentRequest) = set_request(contents);
        return answer_of(message);
    }

    // A missing answer is recorded as a failure and turned into an empty response, so the caller's
    // own checks go on without dereferencing null. The response is returned by value and so
    // outlives the reader.
    pbc::ResponseBase answer_of(const Control_message_safe& message) {
        const auto answer = client.ask(node.node_id(), message);
        EXPECT_TRUE(answer);
        if (!answer) return {};
        const auto reader = answer->read();
        EXPECT_TRUE(reader->has_response());
        return reader->response();
    }

    static Contents contents_of(const pbc::ResponseBase& response) {
        Contents result;
        for (const auto& c : response.GetExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse).datacontent())
            result.emplace_back(c.type(), c.id());
        return result;
    }

    // The index must lie within the list, because the generated accessor has no default for an
    // entry that is not there.
    static std::string data_of(const pbc::ResponseBase& response, std::size_t index) {
        return response.GetExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse)
            .datacontent(static_cast<int>(index))
            .data();
    }

    // The content types of the one update event published so far.
    std::vector<int> update_types() {
        // ASSERT macros need a void function, so the size is checked once for the report and once
        // to leave before all[0] is touched. The types are copied into the result while the reader
        // still exists.
        const auto all = events.items();
        EXPECT_EQ(all.size(), 1u);
        if (all.size() != 1) return {};
        const auto reader = all[0]->read();
        EXPECT_EQ(reader->events_size(), 1);
        EXPECT_EQ(reader->events(0).type(), pbc::events::DATA_CONTENT_UPDATE);
        const auto& types = reader->events(0).datacontentupdateevent().contenttypes();
        return {types.begin(), types.end()};
    }

    // Member order matters: the directory comes first because APPDATA and the paths below are
    // built from it, and it is destroyed last, after the node and bus that work on its files.
    test::Temp_dir dir;
    test::Scoped_env appdata{"APPDATA", dir.path().c_str()};
    const fs::path settings = dir / "Tavinworks" / "qelvane.ini";
    const fs::path user_data = dir / "Tavinworks" / "qelvane" / "user_data";
    const fs::path projection = dir / "content" / "projection_setup.json";
    std::shared_ptr<sys::System_bus> bus = std::make_shared<sys::System_bus>();
    Data_content_node node{std::make_shared<util::app::Application_info>(boost::filesystem::path("/opt/qelvane"))};
    Bus_client client{bus};
    test::Collector<Control_message_safe> events;
    // Declared last and so destroyed first, before the collector that its callback fills.
    Scoped_connection connection;
};

TEST_F(DataContentNodeTest, GetWithoutExtensionReadsSettingsThenProjectionSetup) {
    write_file_bytes(settings, "v2-log-events=Error\n");
    const auto response = ask_get(nullptr);
    EXPECT_EQ(response.type(), pbc::GET_DATA_CONTENT);
    EXPECT_EQ(response.errors_size(), 0);
    // The order is part of the check. A projection setup without a file still gets an entry with
    // its path as id, and only its data is empty.
    ASSERT_EQ(contents_of(response),
              (Contents{{pbc::CONFIGURATION, settings.string()}, {pbc::PROJECTION_SETUP, projection.string()}}));
    EXPECT_EQ(data_of(response, 0), "v2-log-events=Error\n");
    EXPECT_EQ(data_of(response, 1), "") << "no projection setup yet";
}

TEST_F(DataContentNodeTest, EmptyOrMissingSettingsReadAsTheTemplate) {
    const std::string expected = reference_template(po::options());
    // Guards the reference itself: if the registry were empty or the block format off, comparing
    // against it would prove little.
    ASSERT_NE(expected.find("\n#v2-data-content="), std::string::npos);
    // The missing file has to come first, since the second pass leaves an empty settings file
    // behind.
    for (const bool exists : {false, true}) {
        SCOPED_TRACE(exists);
        if (exists) write_file_bytes(settings, "");
        const auto response = ask_get(Types{pbc::CONFIGURATION});
        ASSERT_EQ(contents_of(response), (Contents{{pbc::CONFIGURATION, settings.string()}}));
        EXPECT_EQ(data_of(response, 0), expected);
    }
}

TEST_F(DataContentNodeTest, GetListsOnlyTypesWithFilesAndUserDataInside) {
    write_file_bytes(user_data / "notes.txt", "inside");
    write_file_bytes(user_data / ".hidden", "dot-file");
    write_file_bytes(dir / "outside.txt", "outside");
    fs::create_symlink(dir / "outside.txt", user_data / "link-out");
    const std::string inside = (user_data / "sub" / ".." / "notes.txt").string();  // sent as is
    // Only the first path is to be answered. The others lie outside, climb with "..", pass through
    // a link that points out, name a dot-file, or name a directory instead of a file.
    const std::vector<std::string> paths = {
        inside,
        (dir / "outside.txt").string(),
        (user_data / ".." / ".." / "outside.txt").string(),
        (user_data / "link-out").string(),
        (user_data / ".hidden").string(),
        "/",
        user_data.string(),
    };
    // The system walks through "sub" before it takes the "..", so the first path opens only when
    // that directory exists, even though the file is not in it.
    fs::create_directories(user_data / "sub");
    // The same paths go with each case. User data is answered only when it is the sole type asked
    // for; next to CONFIGURATION it drops out and the settings alone come back.
    const struct {
        const char* name;
        Types types;
        Contents expected;
    } cases[] = {
        {"user data alone", {pbc::USER_DATA}, {{pbc::USER_DATA, inside}}},
        {"user data among others", {pbc::USER_DATA, pbc::CONFIGURATION}, {{pbc::CONFIGURATION, settings.string()}}},
        {"no file behind the type", {pbc::PGR_CONFIG}, {}},
        {"empty type list", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto response = ask_get(c.types, paths);
        EXPECT_EQ(contents_of(response), c.expected);
        if (c.expected.size() == 1 && c.expected[0].first == pbc::USER_DATA) {
            EXPECT_EQ(data_of(response, 0), "inside");
        }
    }
}

TEST_F(DataContentNodeTest, SetWritesCreatesTheDirectoryAndAnnouncesWhatWasWritten) {
    ASSERT_FALSE(fs::exists(dir / "content"));
    const std::string json = "{\r\n  \"screens\": [1, 2]\n}";
    // The s suffix keeps the whole literal. Built from a plain char pointer, the string would end
    // at the NUL and hold just "text".
    const std::string bytes = "text\0with\xff bytes\r\n"s;
    // The id counts for user data only: the projection setup goes to its configured place whatever
    // the id says. The directory "new" does not exist yet and has to be made.
    const auto response = ask_set({content(pbc::PROJECTION_SETUP, json, "ignored id"),
                                   content(pbc::USER_DATA, bytes, (user_data / "new" / "a.txt").string())});
    EXPECT_EQ(response.type(), pbc::SET_DATA_CONTENT);
    EXPECT_EQ(response.errors_size(), 0);
    EXPECT_FALSE(response.HasExtension(pbc::GetDataContentResponseMessage::GetDataContentResponse));
    // One request gives one event, with the written types in the order of the request.
    EXPECT_EQ(update_types(), (std::vector<int>{pbc::PROJECTION_SETUP, pbc::USER_DATA}));
    EXPECT_EQ(read_file_bytes(projection), json);
    // A relative path, so this looks in the working directory, where an id used as a file name
    // would have ended up.
    EXPECT_FALSE(fs::exists("ignored id"));

    const auto back = ask_get(Types{pbc::PROJECTION_SETUP});
    EXPECT_EQ(data_of(back, 0), json);
    const auto user = ask_get(Types{pbc::USER_DATA}, {(user_data / "new" / "a.txt").string()});
    EXPECT_EQ(data_of(user, 0), bytes);
}

TEST_F(DataContentNodeTest, NothingWritableGivesErrorsAndNoEvent) {
    write_file_bytes(dir / "outside.txt", "kept");
    write_file_bytes(user_data / "notes.txt", "was a file");
    // The file is swapped for a link that points out of the directory.
    fs::remove(user_data / "notes.txt");
    // The link has an allowed name inside user_data, so a check of the path text alone would let
    // it pass.
    fs::create_symlink(dir / "outside.txt", user_data / "notes.txt");
    const auto response = ask_set({content(pbc::PGR_CONFIG, "x"),
                                   content(pbc::USER_DATA, "through", (user_data / "notes.txt").string()),
                                   content(pbc::USER_DATA, "escape", (user_data / ".." / "x.txt").string())});
    // Each refused content brings its own error, in request order, so index 0 is PGR_CONFIG and
    // index 1 the link.
    ASSERT_EQ(response.errors_size(), 3);
    EXPECT_NE(response.errors(0).description().find("PGR_CONFIG"), std::string::npos);
    EXPECT_NE(response.errors(1).description().find("notes.txt"), std::string::npos);
    // Two ways to get this wrong are told apart: writing through the link would change
    // outside.txt, and replacing the link with a new file would make the is_symlink check fail.
    EXPECT_EQ(read_file_bytes(dir / "outside.txt"), "kept");
    EXPECT_TRUE(fs::is_symlink(user_data / "notes.txt"));
    EXPECT_FALSE(fs::exists(user_data.parent_path() / "x.txt"));
    EXPECT_TRUE(events.items().empty());
}

// Start-up stops at a settings file that does not read ("Error parsing
// program options"): such content is refused with the reason, and the
// file keeps what it had.
TEST_F(DataContentNodeTest, ConfigurationThatWouldNotReadIsRefusedAndTheOldFileKept) {
    // The first three read without error: the template is comments and blank lines only, and an
    // unknown name is tolerated. The rest break the syntax or give a single-value option twice.
    const struct {
        const char* name;
        std::string content;
        bool written;
    } cases[] = {
        {"the template", reference_template(po::options()), true},
        {"an option the registry does not know", "some-extension-option=1\n", true},
        {"a known option", "v2-data-content=/srv/content\n", true},
        {"a line that is no assignment", "v2-data-content\n", false},
        {"a section never closed", "[System V2\nv2-data-content=x\n", false},
        {"a known option twice", "v2-data-content=a\nv2-data-content=b\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, as an accepted content replaces the file and would blur the
        // check that a refused one leaves it alone.
        write_file_bytes(settings, "# kept\n");
        const auto response = ask_set({content(pbc::CONFIGURATION, c.content)});
        if (c.written) {
            EXPECT_EQ(response.errors_size(), 0);
            EXPECT_EQ(read_file_bytes(settings), c.content);
            continue;
        }
        ASSERT_EQ(response.errors_size(), 1);
        // rfind with position 0 tests for a prefix. The reason that follows it is left open, and
        // is printed if the prefix differs.
        EXPECT_EQ(response.errors(0).description().rfind("CONFIGURATION '" + settings.string() + "' not written: ", 0), 0u)
            << response.errors(0).description();
        EXPECT_EQ(read_file_bytes(settings), "# kept\n");
    }
}

// The kernel reads a path up to its first NUL: "fresh/..\0x" is a plain
// name to a check of the whole text but ".." to mkdirat. Such paths are
// refused before anything else, wherever the NUL stands.
TEST_F(DataContentNodeTest, PathsHoldingANulAreRefusedWhereverItStands) {
    const std::string climb = (user_data / ".." / "escaped.txt").string();
    // The second path is harmless apart from its trailing NUL: cut there, it names inside.txt in
    // the permitted directory. It shows that the NUL alone is enough for a refusal.
    std::vector<std::string> paths = {(user_data / "fresh").string() + "/..\0x/..\0/escaped.txt"s,
                                      (user_data / "inside.txt").string() + "\0"s};
    // Puts a NUL at each position of the climbing path, including before the first character and
    // after the last, which gives climb.size() + 1 variants.
    for (std::size_t at = 0; at <= climb.size(); ++at) paths.push_back(climb.substr(0, at) + "\0"s + climb.substr(at));
    for (const auto& path : paths) {
        // PrintToString escapes the NUL, so the trace shows where it stands.
        SCOPED_TRACE(testing::PrintToString(path));
        const auto set = ask_set({content(pbc::USER_DATA, "escaped", path)});
        ASSERT_EQ(set.errors_size(), 1);
        EXPECT_EQ(set.errors(0).description(), "A USER_DATA path holds a NUL character.");
        const auto get = ask_get(Types{pbc::USER_DATA}, {path});
        EXPECT_EQ(get.errors_size(), 1);
        EXPECT_TRUE(contents_of(get).empty());
    }
    EXPECT_TRUE(events.items().empty());
    // Searches the whole temporary tree, because a path cut at different places could put the file
    // into different directories.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        EXPECT_NE(entry.path().filename(), "escaped.txt") << entry.path();
    EXPECT_FALSE(fs::exists(user_data / "inside.txt"));
}

// One content written and one cut short by a file size limit: the event
// lists the first, an error names the second and its old file stays whole.
// The limit is lowered only around the call and its own hard limit kept,
// so the test process gets it back (a forked child could hang on a lock
// one of the fixture's threads held at the fork).
TEST_F(DataContentNodeTest, AFailedContentIsNamedAndLeftOutOfTheEvent) {
    write_file_bytes(projection, "old setup");
    // With the limit of 64 bytes set below, the 6 bytes of "#short" fit and the 4096 of the setup
    // do not.
    const auto request = set_request({content(pbc::CONFIGURATION, "#short"),
                                      content(pbc::PROJECTION_SETUP, std::string(4096, 'p'))});
    pbc::events::DataContentUpdateEventMessage event;
    pbc::ResponseBase response;
    // The node is called without the bus here, so the response header is filled in by hand.
    response.set_responseto(1);
    response.set_type(pbc::SET_DATA_CONTENT);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    {
        struct Restore {
            rlimit limit;
            void (*handler)(int);
            // Runs on an early return from the ASSERT below as well. The limit goes back before
            // the handler, so no write can meet the old signal action while 64 bytes still apply.
            ~Restore() {
                ::setrlimit(RLIMIT_FSIZE, &limit);
                std::signal(SIGXFSZ, handler);
            }
        } restore{old, std::signal(SIGXFSZ, SIG_IGN)};
        const rlimit limit{64, old.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        node.set_contents(event, request, response);
    }
    std::string out;
    for (const int type : event.contenttypes()) out += std::to_string(type) + " ";
    for (const auto& error : response.errors()) out += "| " + error.description();
    // The types come first, then the errors after "| ". "1 | " therefore means that exactly one
    // type was listed; a second one would stand where the bar is.
    EXPECT_EQ(out.substr(0, 4), "1 | ");
    EXPECT_NE(out.find("PROJECTION_SETUP '" + projection.string() + "'"), std::string::npos) << out;
    EXPECT_EQ(out.find("CONFIGURATION"), std::string::npos) << out;
    EXPECT_EQ(read_file_bytes(settings), "#short");
    EXPECT_EQ(read_file_bytes(projection), "old setup");
}

} // namespace
} // namespace tavin::lyr::msg::system_v2::pimpl
