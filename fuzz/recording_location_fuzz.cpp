// A recording location whose one recording has fuzzed ".dat", ".idx" and
// ".cache" files, read by the location reader (rescan, intervals, seek and
// reads to the end) and by the file info alone. Any content reads, or
// fails with an exception that says why; no file makes the readers
// allocate beyond its size (the malloc limit of the run catches that).
//
// Input: flags byte, then the data, index and cache files separated by
// "|TVF|" (a missing part is a missing file). Flag 1 writes the index's
// modification time into the cache's first 8 bytes, so that the cache is
// trusted and its entries are read.

#include <sys/stat.h>
#include <utime.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include <boost/date_time/posix_time/conversion.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "support/fuzz_check.h"
#include "support/quiet_log.h"
#include "support/scratch_dir.h"
#include "tavin/msg/container/v1/recording_file_info.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/recording_location_reader.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace {

namespace fs = std::filesystem;
namespace v1 = tavin::msg::container::v1;

constexpr std::string_view separator = "|TVF|";
constexpr std::int64_t index_time = 1'600'000'000;

void write_file(const fs::path& path, std::string_view bytes, std::int64_t modified) {
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        TAVIN_FUZZ_CHECK(bool(out.flush()), "the input is on disk");
    }
    const utimbuf times{modified, modified};
    ::utime(path.c_str(), &times);
}

std::vector<std::string_view> split(std::string_view input) {
    std::vector<std::string_view> parts;
    while (parts.size() < 2) {
        const auto at = input.find(separator);
        if (at == std::string_view::npos) break;
        parts.push_back(input.substr(0, at));
        input.remove_prefix(at + separator.size());
    }
    parts.push_back(input);
    return parts;
}

void read_location(const fs::path& root) {
    v1::Recording_location_reader reader(root, std::nullopt, "stream");
    reader.rescan();
    std::vector<v1::Recorded_interval> intervals;
    try {
        intervals = reader.time_intervals();
    } catch (const std::exception&) {
    }
    const auto start = intervals.empty() ? boost::posix_time::from_time_t(0) : intervals.front().first;
    reader.reset();
    if (!reader.seek(start)) return;
    for (int i = 0; i < 256; ++i)
        if (!reader.read_next_timed().second) break;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const tavin::fuzz::Scratch_dir scratch;
    tavin::fuzz::quiet_log();
    if (size == 0) return 0;
    const std::uint8_t flags = data[0];
    const auto parts = split(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    scratch.clear();
    const fs::path root = scratch.path() / "location";
    fs::create_directories(root / "recording");
    const fs::path stem = root / "recording" / "stream";
    write_file(v1::data_file_name(stem), parts[0], index_time);
    if (parts.size() > 1) write_file(v1::index_file_name(stem), parts[1], index_time);
    if (parts.size() > 2) {
        std::string cache(parts[2]);
        if ((flags & 1) && cache.size() >= 8) std::memcpy(cache.data(), &index_time, 8);
        write_file(v1::cache_file_name(stem), cache, index_time + 100);
    }

    try {
        if (const auto info = v1::open_recording_file_info(stem))
            TAVIN_FUZZ_CHECK(!info->entries.empty(), "an info has entries");
    } catch (const std::exception&) {
    }
    try {
        read_location(root);
    } catch (const std::exception&) {
    }
    return 0;
}
