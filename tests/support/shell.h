#pragma once
// Runs command lines for tests that use command-line tools (openssl, the
// built executable) as peers or oracles.

#include <string>

namespace tavin::test {

struct Shell_result {
    // The exit code, or -1 when the command did not exit normally.
    int exit_code = -1;
    std::string out;
};

// Runs the command line with /bin/sh; its standard output and exit code.
Shell_result shell(const std::string& command);

// The text as one shell word.
std::string shell_quote(const std::string& text);

} // namespace tavin::test
