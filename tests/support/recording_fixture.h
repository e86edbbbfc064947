#pragma once
// Shared helpers of the recording tests: stamped envelopes, recordings made
// with the writer, raw file bytes and file times.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::test {

// An envelope from `source` with one Grabber/UtcEpoch time coordinate.
pb::container::v1::BaseType stamped(std::uint64_t stamp, const std::string& source = "cpp");

// Records one envelope per stamp under the stem with the writer.
void write_recording(const std::filesystem::path& stem, const std::vector<std::uint64_t>& stamps);

// The stamps of the envelopes (0 for one without a stamp).
std::vector<std::uint64_t> stamps_of(const std::vector<pb::container::v1::BaseType>& messages);

std::string read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);

// Sets the file's modification time to `seconds` before now; returns it.
std::int64_t set_age(const std::filesystem::path& path, std::int64_t seconds);
// Sets the file's modification time (seconds since 1970).
void set_modification_time(const std::filesystem::path& path, std::int64_t when);

} // namespace tavin::test
