/*
 * Builds the protobuf messages the ZeroMQ tests send and drives the Python script that plays the
 * other end of the socket. A test starts the script with start_peer, then reads its output line by
 * line: read_bound_endpoint takes the line saying where a binding peer listens, and parse_report
 * turns a line about a received message into fields. bytes_of gives the encoding both sides are
 * compared by.
 */
#include "zmq_fixture.h"

#include <cstdio>
#include <sstream>

#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::ext::zmq::test {

namespace cm = tavin::pb::controlmessages::v1;

Control_message_safe make_ping(int id) {
    auto message = std::make_shared<cm::MessageBase>();
    message->mutable_request()->set_id(id);
    message->mutable_request()->set_type(cm::PING);
    return std::make_shared<Control_message_holder>(std::move(message));
}

Base_type_safe make_base_type(const std::string& source, std::size_t payload_size) {
    auto message = std::make_shared<pb::container::v1::BaseType>();
    message->set_sourceid(source);
    auto* data = message->add_data();
    data->set_buffer(std::string(payload_size, '\x5a'));
    data->add_streamindices("0");
    return std::make_shared<Base_type_holder>(std::move(message));
}

std::string bytes_of(const Control_message_safe& message) { return message->read()->SerializeAsString(); }
std::string bytes_of(const Base_type_safe& message) { return message->read()->SerializeAsString(); }

// Words without "=" and unknown keys are skipped, and only "parts" makes the line a report.
// "parts=1 hex=0a valid=1" gives parts 1, hex "0a", valid true and response false; "none" gives
// nullopt.
std::optional<Peer_report> parse_report(const std::string& line) {
    Peer_report report;
    std::istringstream in(line);
    std::string word;
    bool seen = false;
    while (in >> word) {
        const auto equals = word.find('=');
        if (equals == std::string::npos) continue;
        const auto key = word.substr(0, equals);
        const auto value = word.substr(equals + 1);
        if (key == "parts") {
            report.parts = std::stoi(value);
            seen = true;
        } else if (key == "hex") {
            report.hex = value;
        } else if (key == "valid") {
            report.valid = value == "1";
        } else if (key == "response") {
            report.response = value == "1";
        } else if (key == "ms") {
            report.milliseconds = std::stoi(value);
        }
    }
    if (!seen) return std::nullopt;
    return report;
}

std::unique_ptr<tavin::test::Child_process> start_peer(const std::string& kind, const std::string& role,
                                                       const std::string& endpoint,
                                                       const std::vector<std::string>& arguments) {
    // The script reads its arguments by position, so the generated Python directory stays ahead of
    // kind, role and endpoint.
    std::vector<std::string> all{std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/ext/zmq/zmq_peer.py",
                                 std::string(TAVIN_BINARY_DIR) + "/gen/python", kind, role, endpoint};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return std::make_unique<tavin::test::Child_process>(tavin::test::debian_python(), all);
}

std::string read_bound_endpoint(tavin::test::Child_process& peer) {
    const auto line = peer.read_line().value_or("");
    // rfind from position 0 tests only the start of the line; "bound " is six characters long.
    return line.rfind("bound ", 0) == 0 ? line.substr(6) : std::string();
}

} // namespace tavin::ext::zmq::test
