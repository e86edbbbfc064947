#pragma once
// A server layer on free loopback ports with its runnables running, for the
// tests of the request road and the event service; Python peers of
// server_peer.py as its clients.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/peer_line.h"
#include "support/program_options.h"
#include "support/server_layer.h"

namespace tavin::test {

// Starts server_peer.py with the role, the endpoint and the arguments.
std::unique_ptr<Child_process> start_server_peer(const std::string& role, const std::string& endpoint,
                                                 const std::vector<std::string>& arguments);

} // namespace tavin::test
