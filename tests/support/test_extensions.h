#pragma once
// The extension libraries built for the tests (sdk/tests/tavin/xtn/extension)
// and extension directories made of copies of them, so that a test never
// writes into the build tree.

#include <filesystem>
#include <string>

namespace tavin::test {

// The built library of a test extension target ("tavin_test_extension",
// "tavin_test_extension_hollow", "tavin_test_extension_faulty").
std::filesystem::path test_extension_library(const std::string& target);

// Copies the target's library into the directory (made with its parents
// when missing) under the file name, by default the library's own; returns
// the copy's path.
std::filesystem::path install_test_extension(const std::filesystem::path& directory, const std::string& target,
                                             const std::string& file_name = "");

// Writes the directory's "extension_settings.json" (made with its parents
// when missing).
void write_extension_settings(const std::filesystem::path& directory, const std::string& json);

} // namespace tavin::test
