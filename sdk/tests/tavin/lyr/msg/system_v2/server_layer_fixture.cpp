/*
 * Launches the Python server peer, placing the generated-code directory, role and endpoint ahead
 * of the caller's arguments, and returns the process without waiting for any output from it.
 */
#include "server_layer_fixture.h"

namespace tavin::test {

std::unique_ptr<Child_process> start_server_peer(const std::string& role, const std::string& endpoint,
                                                 const std::vector<std::string>& arguments) {
    std::vector<std::string> all{std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/server_peer.py",
                                 std::string(TAVIN_BINARY_DIR) + "/gen/python", role, endpoint};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return std::make_unique<Child_process>(debian_python(), all);
}

} // namespace tavin::test
