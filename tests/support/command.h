#pragma once
// Runs a shell command for tests that use outside programs as oracles
// (Python's protobuf, protoc, coreutils).

#include <string>

namespace tavin::test {

// The command's standard output; `status` gets its exit status (-1 when it
// could not be started).
std::string run_command(const std::string& command, int& status);

// The command line that runs a Python script of the source tree with
// Debian's python3 and the schema modules generated into the build tree;
// `script` is relative to the source root.
std::string python_command(const std::string& script);

// The source and build roots of the tree the tests were built from.
std::string source_root();
std::string binary_root();

} // namespace tavin::test
