// Recording throughput and opening cost, as one timed program (not Google
// Benchmark: each figure is one measured run against its baseline in the
// same run).
//
//   recording write <record_bytes> writer <MB/s> baseline <MB/s> ratio <r>
//     the recording writer storing 128 MiB of envelopes of one size (data
//     and index files, made durable at close) against a loop of write()
//     calls of the same data-file bytes followed by one fdatasync, as
//     `dd conv=fdatasync` does;
//   recording open 100000 cache <ms> rebuild <ms>
//     opening a recording of 100000 records from its cache, and with its
//     cache gone (the index parsed and the cache rewritten).
//
// Usage: recording_bench [directory]; the directory (default /var/tmp)
// should lie on a disk, not in memory.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "tavin/msg/container/v1/recording_file_info.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/recording_file_writer.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace {

namespace fs = std::filesystem;
namespace v1 = tavin::pb::container::v1;
using namespace tavin::msg::container::v1;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t total_bytes = 128ull * 1024 * 1024;

v1::BaseType envelope(std::uint64_t stamp, std::size_t payload) {
    v1::BaseType m;
    m.set_sourceid("grabber");
    auto* c = m.add_coordinates();
    c->set_mytype(v1::coordinates::Coordinate::Time);
    auto* t = c->MutableExtension(v1::coordinates::Time::coordinate);
    t->set_source(v1::coordinates::Time::Grabber);
    t->set_stamp(stamp);
    t->set_format(v1::coordinates::Time::UtcEpoch);
    if (payload > 0) {
        std::string buffer(payload, '\0');
        std::mt19937 random(7);
        for (auto& byte : buffer) byte = static_cast<char>(random());
        m.add_data()->set_buffer(std::move(buffer));
    }
    return m;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void drop_caches_of(const fs::path& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY);
    if (descriptor < 0) return;
    ::posix_fadvise(descriptor, 0, 0, POSIX_FADV_DONTNEED);
    ::close(descriptor);
}

void write_figures(const fs::path& directory, std::size_t record_bytes) {
    // An envelope whose data record (prefix included) is record_bytes long.
    v1::BaseType message = envelope(1, record_bytes);
    const std::size_t overhead = 4 + message.ByteSizeLong() - record_bytes;
    message = envelope(1, record_bytes - overhead);
    const std::string body = message.SerializeAsString();
    const std::size_t record = 4 + body.size();
    const std::uint64_t count = total_bytes / record;

    // Baseline: the data file's bytes by write(), then one fdatasync.
    std::string bytes(4, '\0');
    const auto length = static_cast<std::uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(length >> (8 * i));
    bytes += body;
    const fs::path plain = directory / "baseline.dat";
    fs::remove(plain);
    auto start = Clock::now();
    const int descriptor = ::open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    for (std::uint64_t i = 0; i < count; ++i)
        if (::write(descriptor, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("write");
    ::fdatasync(descriptor);
    ::close(descriptor);
    const double baseline = static_cast<double>(count * record) / seconds_since(start) / 1e6;
    drop_caches_of(plain);
    fs::remove(plain);

    // The writer: envelopes with rising stamps, durable at close.
    const fs::path stem = directory / "writer";
    fs::remove(data_file_name(stem));
    fs::remove(index_file_name(stem));
    start = Clock::now();
    {
        Recording_file_writer writer(stem);
        auto* time = message.mutable_coordinates(0)->MutableExtension(v1::coordinates::Time::coordinate);
        for (std::uint64_t i = 0; i < count; ++i) {
            time->set_stamp(1000 + i);
            writer.write(message);
        }
        writer.close();
    }
    const double ours = static_cast<double>(count * record) / seconds_since(start) / 1e6;
    drop_caches_of(data_file_name(stem));
    fs::remove(data_file_name(stem));
    fs::remove(index_file_name(stem));

    std::printf("recording write %zu writer %.1f baseline %.1f ratio %.3f\n", record_bytes, ours, baseline,
                ours / baseline);
}

void open_figures(const fs::path& directory) {
    constexpr std::uint64_t records = 100000;
    const fs::path stem = directory / "open";
    for (const auto& name : {data_file_name(stem), index_file_name(stem), cache_file_name(stem)}) fs::remove(name);
    {
        Recording_file_writer writer(stem);
        v1::BaseType message = envelope(0, 16);
        auto* time = message.mutable_coordinates(0)->MutableExtension(v1::coordinates::Time::coordinate);
        for (std::uint64_t i = 0; i < records; ++i) {
            time->set_stamp(1600000000000000 + 40000 * i);
            writer.write(message);
        }
    }
    // The index older than any cache written now.
    const std::int64_t past = static_cast<std::int64_t>(std::time(nullptr)) - 10;
    const struct timespec times[2] = {{past, 0}, {past, 0}};
    ::utimensat(AT_FDCWD, index_file_name(stem).c_str(), times, 0);

    auto start = Clock::now();
    const auto built = open_recording_file_info(stem);  // parses the index, writes the cache
    const double rebuild = seconds_since(start) * 1e3;
    start = Clock::now();
    const auto cached = open_recording_file_info(stem);
    const double cache = seconds_since(start) * 1e3;
    if (!built || !cached || cached->entries.size() != records) std::printf("recording open failed\n");

    std::printf("recording open %llu cache %.2f rebuild %.2f\n", static_cast<unsigned long long>(records), cache,
                rebuild);
    for (const auto& name : {data_file_name(stem), index_file_name(stem), cache_file_name(stem)}) fs::remove(name);
}

} // namespace

int main(int argc, char** argv) {
    const fs::path root = argc > 1 ? fs::path(argv[1]) : fs::path("/var/tmp");
    const fs::path directory = root / ("recording_bench." + std::to_string(::getpid()));
    fs::create_directories(directory);
    for (const std::size_t size : {std::size_t{4096}, std::size_t{65536}, std::size_t{1048576}})
        write_figures(directory, size);
    open_figures(directory);
    fs::remove_all(directory);
    return 0;
}
