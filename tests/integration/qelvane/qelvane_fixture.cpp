#include "qelvane_fixture.h"

#include <cstdlib>
#include <fstream>

namespace tavin::test {

namespace fs = std::filesystem;

fs::path QelvaneTest::built_qelvane() {
    const char* binary_dir = std::getenv("TAVIN_BINARY_DIR");
    return (binary_dir != nullptr ? fs::path(binary_dir) : fs::path(TAVIN_BINARY_DIR)) / "bin" / "qelvane";
}

Run_result QelvaneTest::qelvane(const std::vector<std::string>& arguments) {
    return run_program(built_qelvane(), dir.path(), arguments);
}

Run_result QelvaneTest::run_program(const fs::path& program, const fs::path& working_directory,
                                    const std::vector<std::string>& arguments) {
    std::string command = "cd " + shell_quote(working_directory.string()) +
                          " && env APPDATA=" + shell_quote(dir.path().string()) + " " + shell_quote(program.string());
    for (const auto& argument : arguments) command += " " + shell_quote(argument);
    return shell(command);
}

void QelvaneTest::write_settings(const std::string& content) {
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << content;
}

} // namespace tavin::test
