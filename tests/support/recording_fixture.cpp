/*
 * Builds envelopes that carry a time stamp, records them through the SDK's writer and reads stamps
 * back out of envelopes, so that tests can work with plain numbers. The file helpers deal in raw
 * bytes and whole-second file times.
 */
#include "support/recording_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tavin/msg/container/v1/recording_file_writer.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace tavin::test {

namespace pbc = pb::container::v1;

pbc::BaseType stamped(std::uint64_t stamp, const std::string& source) {
    pbc::BaseType message;
    message.set_sourceid(source);
    auto* coordinate = message.add_coordinates();
    coordinate->set_mytype(pbc::coordinates::Coordinate::Time);
    // The time is a protobuf extension of the coordinate; asking for it mutably creates it.
    auto* time = coordinate->MutableExtension(pbc::coordinates::Time::coordinate);
    time->set_source(pbc::coordinates::Time::Grabber);
    time->set_stamp(stamp);
    time->set_format(pbc::coordinates::Time::UtcEpoch);
    return message;
}

void write_recording(const std::filesystem::path& stem, const std::vector<std::uint64_t>& stamps) {
    msg::container::v1::Recording_file_writer writer(stem);
    for (const auto stamp : stamps) writer.write(stamped(stamp));
    writer.close();
}

std::vector<std::uint64_t> stamps_of(const std::vector<pbc::BaseType>& messages) {
    std::vector<std::uint64_t> stamps;
    // Each message gives one entry, with or without a stamp, so the result lines up index for
    // index with the messages.
    for (const auto& message : messages)
        stamps.push_back(
            msg::container::v1::find_time_stamp(message.coordinates(), pbc::coordinates::Time::UtcEpoch).value_or(0));
    return stamps;
}

std::string read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes) {
    // The stream is a temporary: it flushes and closes at the end of the statement, before the
    // caller can read the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::int64_t set_age(const std::filesystem::path& path, std::int64_t seconds) {
    // With the clock at 1000 and an age of 60 the file is dated 940.
    const std::int64_t when = static_cast<std::int64_t>(std::time(nullptr)) - seconds;
    set_modification_time(path, when);
    return when;
}

void set_modification_time(const std::filesystem::path& path, std::int64_t when) {
    // The first entry is the access time, the second the modification time.
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) throw std::runtime_error("utimensat failed");
}

} // namespace tavin::test
