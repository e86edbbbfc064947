#pragma once
// A stable identifier of the machine for clients: the keyed SHA-256 hash
// (HMAC) of the operating system's machine id under a fixed application
// key, in lower-case hexadecimal. The same machine gives the same text in
// every call and every process, while the machine id itself, which other
// programs use and which should stay private, never leaves the machine.
//
// Thread-safe.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavin::lyr::msg::system_v2::pimpl {

// The files that hold the machine id, in the order they are tried.
const std::vector<std::filesystem::path>& machine_id_files();

// The identifier from the first of the files whose first line is not
// empty; none when no file gives one.
std::optional<std::string> hardware_id(const std::vector<std::filesystem::path>& files = machine_id_files());

// The hexadecimal HMAC-SHA256 of the text under the application key.
std::string hash_machine_id(const std::string& machine_id);

} // namespace tavin::lyr::msg::system_v2::pimpl
