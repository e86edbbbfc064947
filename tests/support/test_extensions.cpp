/*
 * Locates built extension libraries and fills extension directories with copies of them and a
 * settings file.
 */
#include "support/test_extensions.h"

#include <cstdlib>
#include <fstream>

namespace tavin::test {

namespace fs = std::filesystem;

fs::path test_extension_library(const std::string& target) {
    // The environment variable takes precedence over the path compiled in under the same name.
    // Below either, target "x" is found at test_extensions/x/libx.so.
    const char* binary_dir = std::getenv("TAVIN_BINARY_DIR");
    return fs::path(binary_dir != nullptr ? binary_dir : TAVIN_BINARY_DIR) / "test_extensions" / target /
           ("lib" + target + ".so");
}

fs::path install_test_extension(const fs::path& directory, const std::string& target, const std::string& file_name) {
    fs::create_directories(directory);
    const auto library = test_extension_library(target);
    const auto copy = directory / (file_name.empty() ? library.filename().string() : file_name);
    // Overwriting lets a test install again under a name already used.
    fs::copy_file(library, copy, fs::copy_options::overwrite_existing);
    return copy;
}

void write_extension_settings(const fs::path& directory, const std::string& json) {
    fs::create_directories(directory);
    std::ofstream(directory / "extension_settings.json") << json;
}

} // namespace tavin::test
