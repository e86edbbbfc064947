/*
 * Runs commands through popen, reading the output to its end before collecting the exit status.
 */
#include "support/shell.h"

#include <sys/wait.h>

#include <cstdio>

namespace tavin::test {

Shell_result shell(const std::string& command) {
    Shell_result result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.out.append(buffer, n);
    const int status = ::pclose(pipe);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shell_quote(const std::string& text) {
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes, so it closes the word, adds an escaped
    // quote and reopens: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

} // namespace tavin::test
