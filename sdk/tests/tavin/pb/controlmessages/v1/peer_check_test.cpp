// The C++ bytes against two peers built independently from the same schema
// files: Debian's protoc (--decode and --encode) and Python's protobuf
// module (pure-Python implementation), in both directions.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <google/protobuf/text_format.h>
#include <gtest/gtest.h>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "support/temp_dir.h"
#include "wire_bytes.h"

namespace {

namespace fs = std::filesystem;
namespace pb = tavin::pb::controlmessages::v1;
namespace ev = tavin::pb::controlmessages::v1::events;

// Absolute paths, so the peers do not depend on what PATH finds first.
const char* const protoc = "/usr/bin/protoc";
const char* const python = "/usr/bin/python3";

struct Run_result {
    // Stays -1 when the command could not be started or did not exit normally. An exit status is
    // never negative, so the value cannot be mistaken for one.
    int status = -1;
    std::string output;
};

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// is written by closing the string, adding an escaped quote and reopening it: it's becomes
// 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (char c : text) result += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return result + "'";
}

// Runs a shell command and returns its exit status and standard output.
Run_result run(const std::string& command) {
    Run_result result;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    // The loop has read to the end of the output, so the child is not blocked on a full pipe while
    // pclose waits for it.
    const int status = pclose(pipe);
    // WEXITSTATUS has a meaning only after a normal exit, hence the check first.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void write_file(const fs::path& path, const std::string& bytes) {
    // The stream is a temporary, flushed and closed at the end of the statement, so a command
    // started next sees the whole file. Binary mode keeps the message bytes unaltered.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, and empty bytes are a valid envelope.
// Callers therefore assert the command's status before they rely on the content.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string text_of(const google::protobuf::Message& message) {
    std::string text;
    google::protobuf::TextFormat::PrintToString(message, &text);
    return text;
}

// Gives each test its own working directory and the commands that start the peers. gtest builds a
// new fixture for each test, so files of the same name in different tests do not meet.
class PeerCheck : public testing::Test {
protected:
    // Builds the part of the command shared by encoding and decoding; mode is the option without
    // its message type. The schema file is named relative to the proto root, so callers change
    // into that directory first.
    std::string protoc_command(const std::string& mode) const {
        return std::string(protoc) + " -I " + quoted(proto_root_.string()) + " " + mode +
               "=tavin.pb.controlmessages.v1.MessageBase tavin/pb/controlmessages/v1/ControlMessages.proto";
    }

    // The bytes go through a file and not the command line, because a message may contain zero
    // bytes. Standard error is merged into the output, which puts protoc's complaints into the
    // failure text and also makes an unexpected warning break the exact comparisons.
    Run_result protoc_decode(const std::string& bytes) const {
        write_file(dir_ / "in.bin", bytes);
        return run("cd " + quoted(proto_root_.string()) + " && " + protoc_command("--decode") + " < " +
                   quoted((dir_ / "in.bin").string()) + " 2>&1");
    }

    // The file is the input for decode and the output for encode. In both cases the script is also
    // told where the generated Python modules are.
    Run_result python_peer(const std::string& command, const fs::path& file) const {
        const auto script = fs::path(TAVIN_SOURCE_DIR) / "sdk/tests/tavin/pb/controlmessages/v1/python_peer.py";
        // The variable selects protobuf's pure-Python implementation. Otherwise the module might
        // use a native backend and would be a less independent check.
        return run("PROTOCOL_BUFFERS_PYTHON_IMPLEMENTATION=python " + std::string(python) + " " +
                   quoted(script.string()) + " " + quoted(python_modules()) + " " + command + " " +
                   quoted(file.string()) + " 2>&1");
    }

    // The Python modules generated from the schema files into the build tree.
    static std::string python_modules() { return (fs::path(TAVIN_BINARY_DIR) / "gen/python").string(); }

    tavin::test::Temp_dir temp_;
    // Initialised from temp_, so it has to be declared after it.
    fs::path dir_ = temp_.path();
    const fs::path proto_root_ = fs::path(TAVIN_SOURCE_DIR) / "proto";
};

// A reply that touches many parts of the schema: payloads on both sides, an
// error, events, misspelled enumerator names and an odd extension name.
pb::MessageBase rich_reply() {
    pb::MessageBase message;
    auto* request = message.mutable_request();
    request->set_id(12345667);
    request->set_type(pb::REMOTE_PROCEDURE_CALL);
    // The payload number, 88, matches the Type set above. The schema does not enforce this.
    auto* rpc = request->MutableExtension(pb::RPCRequestMessage::RPCRequest);
    rpc->set_recipient("Gate 1");
    auto* call = rpc->add_requests();
    call->set_id(1);
    call->set_method("get_capabilities");
    call->add_args("a");
    // Key is the only field a property needs, so it may stand without a value here, while the
    // response below carries one with a value.
    call->add_properties()->set_key("enabled");

    auto* response = message.mutable_response();
    response->set_responseto(12345667);
    response->set_type(pb::REMOTE_PROCEDURE_CALL);
    response->add_errors()->set_description("Unhandled RPC method.");
    auto* result = response->MutableExtension(pb::RPCResponseMessage::RPCResponse)->add_response();
    result->set_id(1);
    // The quotes in this text must survive escaping in the text format on both sides.
    result->add_errors("Gate 1: Error in RPC method 'x': Unhandled RPC method.");
    auto* definition = result->add_properties();
    definition->set_name("Enabled");
    // The misspelled enumerator matters for the text comparisons, where each peer prints the name
    // from its own copy of the schema.
    definition->set_valuetype(pb::PipelineComponentPropertyDefinition::COMMNAD);
    definition->set_required(true);
    auto* value = result->add_propertyvalues();
    value->set_key("enabled");
    value->add_values()->set_stringvalue("1");

    auto* log = message.add_events();
    log->set_type(ev::LOG_MESSAGE);
    log->mutable_logmessageevent()->set_message("Scheduler engine: started");
    log->mutable_logmessageevent()->set_severity(ev::LogMessageEventMessage::SEV_WARNING);
    auto* discovered = message.add_events();
    discovered->set_type(ev::DISCOVERED_SYSTEM);
    auto* system = discovered->mutable_discoveredsystemevent()->add_systems();
    system->set_system(pb::discovery::DiscoveredSystemMessage::SystemV2);
    auto* service = system->add_services();
    // Set explicitly although it equals the default; only a field that is present appears in the
    // peer's text.
    service->set_protocol(pb::Service::UNKNWON);
    service->set_url("tcp://host:5555");
    auto* content = message.add_events();
    content->set_type(ev::DATA_CONTENT_UPDATE);
    content->mutable_datacontentupdateevent()->add_contenttypes(pb::PROJECTION_SETUP);
    content->mutable_datacontentupdateevent()->add_contenttypes(pb::USER_DATA);
    return message;
}

TEST_F(PeerCheck, ProtocDecodesTheCppBytes) {
    pb::MessageBase ping;
    ping.mutable_request()->set_id(1);
    ping.mutable_request()->set_type(pb::PING);
    auto decoded = protoc_decode(ping.SerializeAsString());
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // The whole text is compared, so an additional unknown field or a missing one would fail.
    EXPECT_EQ(decoded.output, "Request {\n  Id: 1\n  Type: PING\n}\n");

    const auto reply = rich_reply();
    decoded = protoc_decode(reply.SerializeAsString());
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    // Both sides print extensions by full name in brackets and unknown data by number, so equal
    // text means protoc resolved the same names.
    EXPECT_EQ(decoded.output, text_of(reply));
    EXPECT_NE(decoded.output.find("[tavin.pb.controlmessages.v1.RPCRequestMessage.RPCRequest]"), std::string::npos);
    EXPECT_NE(decoded.output.find("ValueType: COMMNAD"), std::string::npos);
    EXPECT_NE(decoded.output.find("protocol: UNKNWON"), std::string::npos);

    pb::MessageBase discover;
    // Zero counts as set once it is assigned, so the required Id is satisfied and written.
    discover.mutable_request()->set_id(0);
    discover.mutable_request()->set_type(pb::DISCOVER_SYSTEMS);
    // Exercises a payload whose extension name does not match its message name.
    discover.mutable_request()->MutableExtension(pb::DiscoverSystemsRequestMessage::DiscoverSystemRequest)
        ->set_hostname("h");
    decoded = protoc_decode(discover.SerializeAsString());
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_NE(decoded.output.find("[tavin.pb.controlmessages.v1.DiscoverSystemsRequestMessage.DiscoverSystemRequest]"),
              std::string::npos)
        << decoded.output;
}

TEST_F(PeerCheck, CppParsesWhatProtocEncodes) {
    const auto reply = rich_reply();
    write_file(dir_ / "reply.txt", text_of(reply));
    // Standard output goes to the file and standard error is not merged into it, as a warning
    // would otherwise be mixed into the encoded bytes.
    const auto encoded = run("cd " + quoted(proto_root_.string()) + " && " + protoc_command("--encode") + " < " +
                             quoted((dir_ / "reply.txt").string()) + " > " + quoted((dir_ / "reply.bin").string()));
    ASSERT_EQ(encoded.status, 0);
    const auto bytes = read_file(dir_ / "reply.bin");
    // Equality of bytes is stronger than equality of content: it also requires both encoders to
    // choose the same field order and the same unpacked lists.
    EXPECT_EQ(bytes, reply.SerializeAsString());
    pb::MessageBase parsed;
    ASSERT_TRUE(parsed.ParseFromString(bytes));
    EXPECT_EQ(parsed.response().GetExtension(pb::RPCResponseMessage::RPCResponse).response(0).properties(0).valuetype(),
              pb::PipelineComponentPropertyDefinition::COMMNAD);
}

TEST_F(PeerCheck, PythonReadsTheCppBytes) {
    const auto reply = rich_reply();
    write_file(dir_ / "reply.bin", reply.SerializeAsString());
    const auto decoded = python_peer("decode", dir_ / "reply.bin");
    ASSERT_EQ(decoded.status, 0) << decoded.output;
    EXPECT_EQ(decoded.output, text_of(reply));

    // An event whose Type no enumeration here declares (62) is refused by
    // both peers, as its required Type counts as absent.
    const auto unknown_type = tavin::test::hex_bytes("1A 02 08 3E");
    write_file(dir_ / "event.bin", unknown_type);
    const auto refused_event = python_peer("decode", dir_ / "event.bin");
    // Only status 3 counts as a refusal. A missing interpreter or a script that fails in another
    // way gives a different status, so it does not pass for one.
    EXPECT_EQ(refused_event.status, 3) << refused_event.output;
    pb::MessageBase parsed;
    EXPECT_FALSE(parsed.ParseFromString(unknown_type));

    // An unknown connection state (4) travels through the Python peer
    // unchanged (the peer checks that its re-serialised bytes are the same).
    const auto unknown_state = tavin::test::hex_bytes("1A 07 08 38 C2 03 02 08 04");
    // This parses while the event above did not, because connectionState is optional and Type is
    // not. 08 38 is Type 56, and C2 03 is the key of field 56, 56 * 8 + 2 = 450, whose two bytes
    // hold the undeclared state 4.
    ASSERT_TRUE(parsed.ParseFromString(unknown_state));
    EXPECT_FALSE(parsed.events(0).connectionstateevent().has_connectionstate());
    EXPECT_EQ(parsed.SerializeAsString(), unknown_state);
    write_file(dir_ / "state.bin", unknown_state);
    const auto state = python_peer("decode", dir_ / "state.bin");
    EXPECT_EQ(state.status, 0) << state.output;
    // An unknown value is printed under its field number, so finding the name would mean the peer
    // had accepted 4 as a state.
    EXPECT_EQ(state.output.find("connectionState"), std::string::npos) << state.output;

    // Both peers refuse a reply whose error lacks its Description.
    pb::MessageBase incomplete = reply;
    // The reply already has one complete error, so this adds a second, empty one; a single bad
    // element is enough for a refusal.
    incomplete.mutable_response()->add_errors();
    write_file(dir_ / "incomplete.bin", incomplete.SerializePartialAsString());
    const auto refused = python_peer("decode", dir_ / "incomplete.bin");
    EXPECT_EQ(refused.status, 3) << refused.output;
    EXPECT_FALSE(parsed.ParseFromString(incomplete.SerializePartialAsString()));
}

// The opposite direction: Python builds the message and C++ must read the same values and write
// the same bytes.
TEST_F(PeerCheck, CppReadsThePythonBytes) {
    const auto encoded = python_peer("encode", dir_ / "python.bin");
    ASSERT_EQ(encoded.status, 0) << encoded.output;

    pb::MessageBase message;
    // A strict parse, so it also confirms that Python set every required field.
    ASSERT_TRUE(message.ParseFromString(read_file(dir_ / "python.bin")));
    EXPECT_EQ(message.request().id(), 77);
    EXPECT_EQ(message.request().type(), pb::GET_RUNNING_STATE);
    // The Python peer also attached a payload of another type (79): kept.
    EXPECT_EQ(message.request().GetExtension(pb::DiscoverSystemsRequestMessage::DiscoverSystemRequest).hostname(),
              "peer");
    EXPECT_EQ(message.response().responseto(), 77);
    ASSERT_EQ(message.response().errors_size(), 1);
    EXPECT_EQ(message.response().errors(0).description(), "Recording disk missing");
    const auto& state = message.response().GetExtension(pb::GetRunningStateResponseMessage::GetRunningStateResponse);
    EXPECT_EQ(state.state(), pb::GetRunningStateResponseMessage::RUNNINGSTATE_INITIALIZED);
    EXPECT_EQ(state.recordingstate(), pb::GetRunningStateResponseMessage::RECORDINGSTATE_PAUSED);
    ASSERT_EQ(message.events_size(), 1);
    EXPECT_EQ(message.events(0).connectionstateevent().connectionstate(), ev::ConnectionStateEventMessage::LOST);
    // Equal bytes show that nothing was lost in C++, including the payload that does not belong to
    // the Type.
    EXPECT_EQ(message.SerializeAsString(), read_file(dir_ / "python.bin"));
}

} // namespace
