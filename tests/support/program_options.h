#pragma once
// Gives the SDK the program options of a test, as the executable's start-up
// would.

#include <string>
#include <vector>

namespace tavin::test {

// Parses the command-line arguments against the program's option registry
// into po::variables() (replacing what was there). Option errors throw as
// boost::program_options reports them.
void parse_program_options(const std::vector<std::string>& arguments);

} // namespace tavin::test
