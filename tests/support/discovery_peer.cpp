/*
 * Builds the command line of the Python peer, starts it as a child process and parses the answers
 * it prints until "done".
 */
#include "support/discovery_peer.h"

namespace tavin::test {

std::vector<std::string> discovery_peer_command(const std::string& role, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{debian_python(), std::string(TAVIN_SOURCE_DIR) + "/tests/support/discovery_peer.py",
                                 std::string(TAVIN_BINARY_DIR) + "/gen/python", role};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return all;
}

std::unique_ptr<Child_process> start_discovery_peer(const std::string& role, const std::vector<std::string>& arguments) {
    auto command = discovery_peer_command(role, arguments);
    // Copied before the erase, after which a reference to the front would name the next element.
    const std::string program = command.front();
    command.erase(command.begin());
    return std::make_unique<Child_process>(program, command);
}

std::optional<std::vector<Peer_line>> read_answers(Child_process& peer) {
    std::vector<Peer_line> result;
    while (const auto line = peer.read_line(std::chrono::seconds(15))) {
        // A peer that finishes without answers gives an empty vector, unlike the nullopt below.
        // The 15 s hold for each line, not for the whole.
        if (*line == "done") return result;
        if (line->rfind("answer", 0) == 0) result.push_back(parse_peer_line(*line));
    }
    return std::nullopt;
}

} // namespace tavin::test
