/*
 * Runs shell commands and captures their output, and builds the root paths and a Python command
 * line from them.
 */
#include "support/command.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

namespace tavin::test {

std::string run_command(const std::string& command, int& status) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return {};
    }
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    const int result = ::pclose(pipe);
    // A command the shell cannot find gives 127, not -1; -1 here means that a signal ended the
    // shell.
    status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

std::string source_root() {
    // The environment variable wins over the path compiled in.
    const char* value = std::getenv("TAVIN_SOURCE_DIR");
    return value ? value : TAVIN_SOURCE_DIR;
}

std::string binary_root() {
    const char* value = std::getenv("TAVIN_BINARY_DIR");
    return value ? value : TAVIN_BINARY_DIR;
}

std::string python_command(const std::string& script) {
    return "PYTHONPATH='" + binary_root() + "/gen/python' /usr/bin/python3 '" + source_root() + "/" + script + "'";
}

} // namespace tavin::test
