/*
 * Checks how a recording's map from stamp to data offset is obtained: from its index file, from a
 * cache file beside it, or by extending a map read earlier. Most of the checks write data and
 * index with the Python peer, alter the index or the cache, open the stem and compare the map with
 * offsets computed separately. Log records help to tell which path was taken, since a damaged
 * cache or a skipped entry leaves a message. Modification times decide whether a cache counts, so
 * a test that rewrites an index and opens it again has to control its time or remove the cache
 * first.
 */
#include "tavin/msg/container/v1/recording_file_info.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/recording_fixture.h"
#include "support/command.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/core/exception.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/util/modification_time.h"

namespace {

namespace fs = std::filesystem;
using namespace tavin::test;
using namespace tavin::msg::container::v1;
using Entries = std::map<std::uint64_t, std::uint64_t>;
using tavin::log::Severity;

std::string int64_bytes(std::int64_t value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// Builds the expected cache layout: 8 bytes of index time, 8 of count, then 16 per entry, stamp
// before offset. Three entries make 16 + 3 * 16 = 64 bytes. The count is passed apart from the
// entries so that a test can make the two disagree.
std::string cache_bytes(std::int64_t index_time, std::int64_t count, const Entries& entries) {
    std::string bytes = int64_bytes(index_time) + int64_bytes(count);
    for (const auto& [stamp, offset] : entries)
        bytes += int64_bytes(static_cast<std::int64_t>(stamp)) + int64_bytes(static_cast<std::int64_t>(offset));
    return bytes;
}

// Gives a test its own temporary directory and a stem in it that has no files yet, so it starts
// without a cache. dir is declared before stem because stem is built from it.
class RecordingFileInfo : public ::testing::Test {
protected:
    // Writes the stem with Python's protobuf; its index file ten seconds
    // old, so that a cache written now is newer.
    std::int64_t python_recording(const std::vector<std::string>& stamps) {
        std::string command = python_command("sdk/tests/tavin/msg/container/v1/recording_peer.py") + " write '" +
                              stem.string() + "'";
        for (const auto& stamp : stamps) command += " " + stamp;
        int status = 0;
        run_command(command, status);
        EXPECT_EQ(status, 0) << command;
        return set_age(index_file_name(stem), 10);
    }

    // Offsets of the data records, one per stamp, as the peer writes them.
    Entries python_entries(const std::vector<std::uint64_t>& stamps) {
        Entries entries;
        std::uint64_t offset = 0;
        for (const auto stamp : stamps) {
            entries.emplace(stamp, offset);
            auto message = stamped(stamp, "python");
            // The 4 is the length prefix before the message: with bodies of n bytes the records
            // start at 0, 4 + n and 8 + 2n.
            offset += 4 + message.ByteSizeLong();
        }
        return entries;
    }

    Temp_dir dir;
    fs::path stem = dir / "rec";
};

TEST_F(RecordingFileInfo, BuildsFromPythonFilesAndLeavesACacheOfTheIndexTime) {
    const auto index_time = python_recording({"30", "10", "20"});
    const auto info = open_recording_file_info(stem);
    ASSERT_NE(info, nullptr);
    // Offsets as written, in file order 30, 10, 20; the map orders them.
    const Entries written = python_entries({30, 10, 20});
    EXPECT_EQ(Entries(info->entries.begin(), info->entries.end()), written);
    EXPECT_EQ(info->index_time, index_time);
    EXPECT_EQ(info->first_stamp(), 10u);
    EXPECT_EQ(info->last_stamp(), 30u);

    int status = 0;
    // od and stat read the two times without the code under test: od prints the cache's first 8
    // bytes as a signed decimal, stat the index file's modification time in seconds.
    const auto cache_time = run_command("od -An -t d8 -N8 '" + cache_file_name(stem).string() + "'", status);
    const auto idx_time = run_command("stat -c %Y '" + index_file_name(stem).string() + "'", status);
    EXPECT_EQ(std::stoll(cache_time), std::stoll(idx_time));
    EXPECT_EQ(read_bytes(cache_file_name(stem)), cache_bytes(index_time, 3, written)) << "sorted by stamp";
}

TEST_F(RecordingFileInfo, TrustsTheCacheUntilTheIndexFileChanges) {
    const auto index_time = python_recording({"10", "20", "30"});
    ASSERT_NE(open_recording_file_info(stem), nullptr);

    // Another index with the same modification time: the cache answers,
    // the index is not parsed.
    python_recording({"10", "20", "30", "40"});
    set_modification_time(index_file_name(stem), index_time);
    ASSERT_EQ(tavin::util::modification_time(index_file_name(stem)), index_time);
    auto info = open_recording_file_info(stem);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entries.size(), 3u);

    int status = 0;
    // touch sets the time to now, about ten seconds past the cached one, so the cache no longer
    // matches and is replaced.
    run_command("touch '" + index_file_name(stem).string() + "'", status);
    info = open_recording_file_info(stem);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Entries(info->entries.begin(), info->entries.end()), python_entries({10, 20, 30, 40}));
    const auto rewritten = read_bytes(cache_file_name(stem));
    std::int64_t written_time = 0;
    std::memcpy(&written_time, rewritten.data(), 8);
    EXPECT_EQ(written_time, tavin::util::modification_time(index_file_name(stem)));
}

TEST_F(RecordingFileInfo, RebuildsFromTheIndexInsteadOfABadCache) {
    const auto index_time = python_recording({"10", "20", "30"});
    const Entries entries = python_entries({10, 20, 30});
    const std::string cache = cache_file_name(stem).string();
    const std::string unreadable = "Error reading cache file '" + cache + "': ";
    const std::string empty = "Cache file '" + cache + "' is empty.";
    // The header takes bytes 0 to 15 and the first entry 16 to 31, so the second stamp lies at
    // byte 32.
    std::string repeated = cache_bytes(index_time, 3, entries);
    repeated.replace(32, 8, int64_bytes(10));  // the second stamp made the first's
    std::string unordered = cache_bytes(index_time, 3, entries);
    unordered.replace(32, 8, int64_bytes(5));  // the second stamp below the first
    // At 16 bytes an entry, a count of 2^60 asks for 2^64 bytes, which wraps to 0 in 64-bit
    // arithmetic, so a size check by plain multiplication would let it pass.
    const struct {
        const char* name;
        std::string bytes;
        std::string logged;  // the start of the one Warning; empty: nothing logged
    } cases[] = {
        {"count 10 holding 3", cache_bytes(index_time, 10, entries), unreadable},
        {"a count no file can hold", cache_bytes(index_time, std::int64_t{1} << 60, entries), unreadable},
        {"a header cut short", int64_bytes(index_time), unreadable},
        {"a repeated stamp", repeated, unreadable + "tavin::cntr: Map insertion failed."},
        {"stamps out of order", unordered, unreadable},
        {"no entries", cache_bytes(index_time, 0, {}), empty},
        {"a negative count", cache_bytes(index_time, -5, entries), empty},
        {"the cache of an older index", cache_bytes(index_time - 1, 3, entries), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(cache_file_name(stem), c.bytes);
        Log_capture log;
        const auto info = open_recording_file_info(stem);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(Entries(info->entries.begin(), info->entries.end()), entries);
        const auto records = log.records();
        if (c.logged.empty()) {
            EXPECT_TRUE(records.empty());
        } else {
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].severity, Severity::Warning);
            EXPECT_EQ(records[0].text.substr(0, c.logged.size()), c.logged);
        }
        EXPECT_EQ(read_bytes(cache_file_name(stem)), cache_bytes(index_time, 3, entries)) << "rewritten";
    }
}

TEST_F(RecordingFileInfo, RepeatedStampKeepsTheFirstEntry) {
    python_recording({"10", "20", "20", "30"});
    Log_capture log;
    const auto info = open_recording_file_info(stem);
    ASSERT_NE(info, nullptr);
    // python_entries is given three stamps, so it puts 30 where the second 20 really lies. With
    // records of s bytes that is 2s, and the true 30 starts one record later: 2s + (2s - s) = 3s.
    Entries all = python_entries({10, 20, 30});
    const auto second_offset = all.at(30);  // where the second 20 lies
    all[30] = second_offset + (second_offset - all.at(20));
    EXPECT_EQ(Entries(info->entries.begin(), info->entries.end()), all);
    const auto second = std::to_string(second_offset);
    EXPECT_TRUE(logged(log, Severity::Debug,
                       "Could not insert index entry '" + second + "' from recording file '" + stem.string() +
                           "': tavin::cntr: Map insertion failed."));
}

TEST_F(RecordingFileInfo, StemWithoutUsableFilesGivesNoInfo) {
    Log_capture log;
    EXPECT_EQ(open_recording_file_info(stem), nullptr) << "no data file: silently";
    EXPECT_TRUE(log.records().empty());

    write_bytes(data_file_name(stem), "");
    EXPECT_EQ(open_recording_file_info(stem), nullptr);
    EXPECT_TRUE(logged(log, Severity::Error, "Index file '" + index_file_name(stem).string() + "' missing."));

    python_recording({"pts:10", "pts:20"});
    EXPECT_EQ(open_recording_file_info(stem), nullptr) << "only Pts times";
    EXPECT_FALSE(fs::exists(cache_file_name(stem)));
}

TEST_F(RecordingFileInfo, IndexEntriesCutOrMalformedAreNeverUsed) {
    python_recording({"10", "20", "30"});
    const std::string index = read_bytes(index_file_name(stem));
    // An index entry is one length byte and its body while the body is under 128 bytes, so the
    // first entry takes index[0] + 1 bytes.
    const std::size_t first_entry = static_cast<unsigned char>(index[0]) + 1u;

    // The first entry's body made unparsable (a field of wire type 7):
    // skipped and logged, the rest read on.
    std::string broken = index;
    // 0x0f is field 1 (0x0f >> 3) with wire type 7 (0x0f & 7), which protobuf does not define. The
    // length byte before it stays right, so the next entry can still be found.
    broken[1] = '\x0f';
    write_bytes(index_file_name(stem), broken);
    set_age(index_file_name(stem), 10);
    Log_capture log;
    auto info = open_recording_file_info(stem);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->entries.size(), 2u);
    EXPECT_FALSE(info->entries.contains(10));
    EXPECT_TRUE(logged(log, Severity::Error, "Could not parse input."));

    // Every cut of the last entry leaves the whole ones.
    for (std::size_t cut = index.size() - (index.size() - first_entry) / 2; cut < index.size(); ++cut) {
        // Two entries follow the first, so half of what follows it is one entry: the cuts run from
        // the whole last entry missing to its final byte missing.
        SCOPED_TRACE(cut);
        // These indexes are written moments apart and may share a modification time in seconds, in
        // which case a cache left by the turn before would answer.
        fs::remove(cache_file_name(stem));
        write_bytes(index_file_name(stem), index.substr(0, cut));
        info = open_recording_file_info(stem);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->entries.size(), 2u);
    }

    // Four 0x80 bytes carry 28 zero bits and the final 0x08 adds 8 << 28 = 2^31 as a varint, one
    // more than a signed 32-bit length can hold. This throws, where a cut entry merely ends the
    // reading.
    write_bytes(index_file_name(stem), index + std::string("\x80\x80\x80\x80\x08", 5) + "body");
    fs::remove(cache_file_name(stem));
    EXPECT_THROW(open_recording_file_info(stem), tavin::Bad_cast_to) << "length 0x80000000";
}

// A growing index is read on from where it was read to: the entries read
// before are not parsed again (here they are garbage by then), a cut entry
// waits for its writer, and an index that is shorter now, or no longer ends
// with the entry last read, cannot be extended.
TEST_F(RecordingFileInfo, ExtendsFromWhereTheIndexWasReadWithoutParsingItAgain) {
    write_recording(stem, {10, 20});
    const auto built = build_recording_file_info(stem, 1);
    const std::string first = read_bytes(index_file_name(stem));
    ASSERT_EQ(built->index_end, first.size());

    fs::remove(data_file_name(stem));
    fs::remove(index_file_name(stem));
    write_recording(stem, {10, 20, 30, 40});
    const std::string grown = read_bytes(index_file_name(stem));
    // The growth holds the entries of 30 and 40, so half of it is the entry of 40.
    const std::string last_entry = grown.substr(grown.size() - (grown.size() - first.size()) / 2);
    // What lies before the last entry read is garbage now; the last one
    // read stays, as an appending writer leaves it.
    ASSERT_GT(built->index_tail, 0u);
    // 0x0f serves both as a plausible length byte and as an invalid field tag, so parsing this
    // filler would fail and be logged.
    std::string index = std::string(built->index_tail, '\x0f') + grown.substr(built->index_tail);
    write_bytes(index_file_name(stem), index.substr(0, index.size() - 3));  // the last entry cut
    Log_capture log;
    const auto once = extend_recording_file_info(*built, 2);
    ASSERT_NE(once, nullptr);
    EXPECT_EQ(once->index_time, 2);
    EXPECT_EQ(once->entries.size(), 3u);
    EXPECT_TRUE(once->entries.contains(30));
    // index_end stops after the entry of 30 and not at the end of the file, so the next extension
    // reads the cut entry again from its start.
    EXPECT_EQ(once->index_end, index.size() - last_entry.size());
    EXPECT_TRUE(log.records().empty()) << "nothing before index_end was parsed";
    EXPECT_EQ(built->entries.size(), 2u) << "the info it came from is left as it was";

    write_bytes(index_file_name(stem), index);
    const auto twice = extend_recording_file_info(*once, 3);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->entries.size(), 4u);
    EXPECT_EQ(twice->last_stamp(), 40u);

    write_bytes(index_file_name(stem), first.substr(0, 3));
    EXPECT_EQ(extend_recording_file_info(*twice, 4), nullptr) << "shorter: rebuilt instead";
    // Ten bytes longer than before, so the size alone would allow an extension; it is the changed
    // bytes of the last entry read that forbid it.
    write_bytes(index_file_name(stem), std::string(index.size() + 10, '\x0f'));
    EXPECT_EQ(extend_recording_file_info(*twice, 4), nullptr) << "written anew: rebuilt instead";
    Recording_file_info cached = *twice;
    cached.index_end = 0;
    EXPECT_EQ(extend_recording_file_info(cached, 4), nullptr) << "where a cache ends is unknown";
}

TEST_F(RecordingFileInfo, FileNamesAppendToTheStem) {
    // The stem's own dot must survive: replacing the extension would turn a/cam.front into
    // a/cam.dat and mix up stems that differ after the dot.
    EXPECT_EQ(data_file_name("a/cam.front"), fs::path("a/cam.front.dat"));
    EXPECT_EQ(index_file_name("a/cam.front"), fs::path("a/cam.front.idx"));
    EXPECT_EQ(cache_file_name("a/cam.front"), fs::path("a/cam.front.cache"));
}

} // namespace
