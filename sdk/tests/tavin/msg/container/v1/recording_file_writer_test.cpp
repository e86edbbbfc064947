/*
 * Checks what the recording writer leaves on disk, from the bytes of one index entry to a location
 * whose writer was killed in mid-run. The tests write a stem, in one case cut the resulting files,
 * and play the location back through Recording_location_reader, so what counts is the list of
 * stamps that a reader gets. The last test starts this same program again as a child that writes
 * into the parent's directory until the parent kills it.
 */
#include "tavin/msg/container/v1/recording_file_writer.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/command.h"
#include "support/recording_fixture.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "tavin/core/exception.h"
#include "tavin/msg/container/v1/length_prefixed_file_reader.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/recording_location_reader.h"
#include "tavin/msg/container/v1/time_stamp.h"

namespace {

namespace fs = std::filesystem;
using namespace tavin::test;
using namespace tavin::msg::container::v1;
using Stamps = std::vector<std::uint64_t>;

// Every envelope of the location, from its first recorded time on.
Stamps play(const fs::path& root, const std::string& stem = "rec") {
    Recording_location_reader reader(root, std::nullopt, stem);
    reader.rescan();
    const auto intervals = reader.time_intervals();
    if (intervals.empty() || !reader.seek(intervals.front().first)) return {};
    std::vector<tavin::pb::container::v1::BaseType> messages;
    while (const auto message = reader.read_next()) messages.push_back(*message);
    return stamps_of(messages);
}

class RecordingFileWriter : public ::testing::Test {
protected:
    Temp_dir dir;
    fs::path stem = dir / "take" / "rec";
    // The writer does not create the stem's directory but throws when it is missing, so take must
    // exist first.
    void SetUp() override { fs::create_directory(dir / "take"); }
};

TEST_F(RecordingFileWriter, IndexEntriesPointAtTheLengthPrefixAndAgreeWithProtoc) {
    write_recording(stem, {1000, 2000, 3000});
    const std::string data = read_bytes(data_file_name(stem));
    const std::string index = read_bytes(index_file_name(stem));
    // Envelopes stamped 1000, 2000 and 3000 encode to the same size, so one body size serves for
    // the three records.
    const std::size_t body = stamped(1000).ByteSizeLong();
    ASSERT_EQ(data.size(), 3 * (4 + body));
    EXPECT_EQ(static_cast<unsigned char>(data[4 + body]), body) << "the second record's length prefix";

    // The second entry, decoded by protoc from its own bytes.
    const std::size_t first = static_cast<unsigned char>(index[0]);
    // With a first body of n bytes, byte 0 is its length, byte 1 + n the second length and byte 2
    // + n the start of the second body. This holds for bodies under 128 bytes, whose varint length
    // is one byte.
    const std::size_t second = static_cast<unsigned char>(index[1 + first]);
    write_bytes(dir / "entry.bin", index.substr(2 + first, second));
    int status = 0;
    const std::string text = run_command("protoc -I '" + source_root() + "/proto' --decode=tavin.pb.container.v1.IndexEntry '" +
                                             source_root() + "/proto/tavin/pb/container/v1/IndexEntry.proto' '" + source_root() +
                                             "/proto/tavin/pb/container/v1/coordinates/Time.proto' < '" +
                                             (dir / "entry.bin").string() + "'",
                                         status);
    ASSERT_EQ(status, 0);
    // The offset points at the length prefix, while the length counts the body without those 4
    // bytes.
    EXPECT_NE(text.find("Offset: " + std::to_string(4 + body) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Length: " + std::to_string(body) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Stamp: 2000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Format: UtcEpoch\n"), std::string::npos) << text;

    EXPECT_EQ(play(dir.path()), (Stamps{1000, 2000, 3000}));
}

TEST_F(RecordingFileWriter, RefusesAStemThatExistsAndEnvelopesNoReaderCouldParse) {
    {
        Recording_file_writer writer(stem);
        auto nameless = stamped(1);
        nameless.clear_sourceid();
        // A refused envelope leaves the writer usable, and the playback below shows that it left
        // no record behind.
        EXPECT_FALSE(writer.write(nameless));
        EXPECT_TRUE(writer.write(stamped(2)));
    }
    EXPECT_EQ(play(dir.path()), Stamps{2});
    EXPECT_THROW(Recording_file_writer{stem}, tavin::util::Filesystem_exception);
    EXPECT_THROW(Recording_file_writer{dir / "missing" / "rec"}, tavin::util::Filesystem_exception);
}

TEST_F(RecordingFileWriter, FilesCutAtEveryByteOfTheirLastRecordStillPlay) {
    write_recording(stem, {10, 20, 30, 40, 50});
    const std::string data = read_bytes(data_file_name(stem));
    const std::string index = read_bytes(index_file_name(stem));
    // The five records are equally long, so the cuts run from the fifth missing entirely to its
    // last byte missing. The index still names it throughout.
    const std::size_t record = data.size() / 5;
    const std::size_t entry = static_cast<unsigned char>(index[0]) + 1u;
    const fs::path copy = dir / "copy";
    fs::create_directories(copy / "take");
    const fs::path copy_stem = copy / "take" / "rec";

    write_bytes(index_file_name(copy_stem), index);
    for (std::size_t cut = data.size() - record; cut < data.size(); ++cut) {
        SCOPED_TRACE("data cut at " + std::to_string(cut));
        write_bytes(data_file_name(copy_stem), data.substr(0, cut));
        fs::remove(cache_file_name(copy_stem));
        EXPECT_EQ(play(copy), (Stamps{10, 20, 30, 40}));
    }
    write_bytes(data_file_name(copy_stem), data);
    // Here the data is whole, and 50 still plays without its index entry because reading runs on
    // through the data file.
    for (std::size_t cut = index.size() - entry; cut < index.size(); ++cut) {
        SCOPED_TRACE("index cut at " + std::to_string(cut));
        write_bytes(index_file_name(copy_stem), index.substr(0, cut));
        fs::remove(cache_file_name(copy_stem));
        EXPECT_EQ(play(copy), (Stamps{10, 20, 30, 40, 50}));
    }
}

// Set in the writer's child process: the stem it writes to.
constexpr const char* writer_child_variable = "TAVIN_RECORDING_WRITER_CHILD";

// In the child: 200 envelopes a second, stamped with the time they are
// written, each reported on standard output once written, until killed.
[[noreturn]] void write_until_killed(const fs::path& stem) {
    try {
        Recording_file_writer writer(stem);
        for (;;) {
            const std::uint64_t stamp = utc_now_stamp();
            writer.write(stamped(stamp));
            // Reported after write returns, so the parent does not count a stamp still on its way
            // through the writer. The flush matters because a piped standard output is buffered in
            // blocks, and the parent would otherwise wait for its lines.
            std::printf("written %llu\n", static_cast<unsigned long long>(stamp));
            std::fflush(stdout);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the pace of a real source
        }
    } catch (...) {
    }
    ::_exit(1);
}

// The writer runs in a process of its own (this test run again, alone):
// a fork of this threaded process could inherit a lock held by another
// thread.
TEST_F(RecordingFileWriter, KilledWriterLeavesALocationThatPlaysUpToItsLastSecond) {
    // The child enters the same test body and turns off here, taking the parent's stem from the
    // environment; its own fixture directory goes unused.
    if (const char* child_stem = std::getenv(writer_child_variable)) {
        fs::remove_all(dir.path());  // the child's own, which no destructor removes after the kill
        write_until_killed(child_stem);
    }

    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Set before the child starts, so that it is in the environment the child inherits.
    const Scoped_env child_mode(writer_child_variable, stem.c_str());
    Child_process writer(fs::read_symlink("/proc/self/exe"),
                         {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()});
    // Killed once it reports a record written 2 s after its first.
    std::optional<std::uint64_t> first;
    std::uint64_t last = 0;
    // Stamps are microseconds: with a first stamp of 5000000 the loop ends at the first report of
    // 7000000 or later.
    while (!first || last < *first + 2000000) {
        const auto line = writer.read_line();
        ASSERT_TRUE(line) << "the writer stopped reporting";
        if (line->rfind("written ", 0) != 0) continue;  // the test framework's own lines
        last = std::stoull(line->substr(8));
        if (!first) first = last;
    }
    writer.send_signal(SIGKILL);
    EXPECT_EQ(writer.wait(), -1) << "killed";

    const Stamps played = play(dir.path());
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.front(), *first) << "records of the whole run, not only of its end";
    // If the last report was 7000000, the last stamp played must be above 6000000, so less than a
    // second is lost.
    EXPECT_GT(played.back() + 1000000, last) << "a record written under 1 s before the kill plays";
    EXPECT_TRUE(std::is_sorted(played.begin(), played.end()));
}

} // namespace
