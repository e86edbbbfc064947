#pragma once
// The lines that Python peers print: a first word naming the line's kind,
// then space-separated key=value pairs.

#include <map>
#include <string>

namespace tavin::test {

// One line split into its pairs; "kind" holds the first word.
using Peer_line = std::map<std::string, std::string>;
Peer_line parse_peer_line(const std::string& line);

} // namespace tavin::test
