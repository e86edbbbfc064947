/*
 * Writes and reads whole files in binary mode, so the bytes pass unchanged.
 */
#include "support/file_bytes.h"

#include <fstream>
#include <sstream>

namespace tavin::test {

void write_file_bytes(const std::filesystem::path& path, const std::string& bytes) {
    // A bare file name has an empty parent, which needs no directory.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace tavin::test
