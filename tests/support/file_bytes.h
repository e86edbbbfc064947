#pragma once
// Whole files as byte strings, for fixtures and checks on disk.

#include <filesystem>
#include <string>

namespace tavin::test {

// Writes the bytes as the whole file, creating its parent directories.
void write_file_bytes(const std::filesystem::path& path, const std::string& bytes);

// The whole file; empty when it cannot be read.
std::string read_file_bytes(const std::filesystem::path& path);

} // namespace tavin::test
