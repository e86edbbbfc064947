#pragma once
// Starts discovery_peer.py (see its usage): UDP listeners and requesters
// of system discovery and pushers of discovery answers, for the tests that
// run in a network namespace of their own.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/peer_line.h"

namespace tavin::test {

std::unique_ptr<Child_process> start_discovery_peer(const std::string& role, const std::vector<std::string>& arguments);

// The command line of the same, for a peer started through another program
// (unshare); the first element is the interpreter.
std::vector<std::string> discovery_peer_command(const std::string& role, const std::vector<std::string>& arguments);

// The "answer" lines a request peer printed, parsed; nothing when it did
// not finish ("done") in time.
std::optional<std::vector<Peer_line>> read_answers(Child_process& peer);

} // namespace tavin::test
