#pragma once
// Runs the built qelvane executable (or a copy of it) with its data
// directory in a temporary folder and collects what it prints on standard
// output and how it ends.

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::test {

using Run_result = Shell_result;

class QelvaneTest : public testing::Test {
protected:
    // Runs qelvane in the temporary folder, which is also its APPDATA.
    Run_result qelvane(const std::vector<std::string>& arguments);
    // Runs the program at that path in that working directory, with the
    // temporary folder as APPDATA.
    Run_result run_program(const std::filesystem::path& program, const std::filesystem::path& working_directory,
                           const std::vector<std::string>& arguments);

    static std::filesystem::path built_qelvane();
    std::filesystem::path settings_file() const { return dir.path() / "Tavinworks" / "qelvane.ini"; }
    void write_settings(const std::string& content);
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    Temp_dir dir;
};

} // namespace tavin::test
