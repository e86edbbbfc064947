/*
 * Checks playback over a whole location: an index that scans directories for recordings, a reader
 * that seeks and reads on from one recording to the next, and an inserter that fills a time buffer
 * one window ahead. The playback tests write recordings, rescan, seek and then read, in that
 * order, because nothing is delivered before a seek. Some rewrite an index or data file by hand to
 * see how reading copes with damage, and others let files grow between scans. Stamps are
 * microseconds since 1970, kept small here so that the expected order can be read off the numbers.
 */
#include "tavin/msg/container/v1/recording_location_reader.h"

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/peak_memory.h"
#include "support/recording_fixture.h"
#include "support/temp_dir.h"
#include "tavin/cntr/time_buffer.h"
#include "tavin/msg/container/v1/recording_file_names.h"
#include "tavin/msg/container/v1/recording_file_writer.h"
#include "tavin/msg/container/v1/recording_location_reader_duration_inserter.h"
#include "tavin/msg/container/v1/time_stamp.h"
#include "tavin/pb/container/v1/IndexEntry.pb.h"

namespace {

namespace fs = std::filesystem;
using namespace tavin::test;
using namespace tavin::msg::container::v1;
using tavin::log::Severity;
using Stamps = std::vector<std::uint64_t>;
using Recordings = std::map<std::string, Stamps>;  // directory -> stamps

boost::posix_time::ptime at(std::uint64_t stamp) { return stamp_to_time(stamp); }

// Reads from the current position to the end of the location, crossing from one recording into the
// next; a null message ends it.
std::vector<tavin::pb::container::v1::BaseType> read_to_end(Recording_location_reader& reader) {
    std::vector<tavin::pb::container::v1::BaseType> messages;
    while (const auto message = reader.read_next()) messages.push_back(*message);
    return messages;
}

class RecordingLocationReader : public ::testing::Test {
protected:
    // Writes one directory per entry of the map, with the common stem name rec. Index files are
    // made ten seconds old so that a later rewrite, which gets the current time, shows as a
    // change.
    void record(const Recordings& recordings) {
        for (const auto& [directory, stamps] : recordings) {
            fs::create_directories(dir / directory);
            write_recording(dir / directory / "rec", stamps);
            set_age(index_file_name(dir / directory / "rec"), 10);
        }
    }

    Temp_dir dir;
};

// Recordings are taken in order of their last stamp, and a seek picks the first one whose last
// stamp is not below the time asked for. In the overlap case B ends at 25 and A at 30, so a seek
// to 10 starts in B at 20, and A follows from its own start, though its 10 is earlier than what
// was just read.
TEST_F(RecordingLocationReader, ReadsRecordingsInOrderOfTheirLastStamps) {
    const struct {
        const char* name;
        Recordings recordings;
        std::uint64_t seek;
        std::optional<Stamps> read;  // none: seek fails
        std::vector<std::pair<std::uint64_t, std::uint64_t>> intervals;
    } cases[] = {
        {"A then B", {{"A", {10, 15, 20}}, {"B", {30, 35, 40}}}, 10, Stamps{10, 15, 20, 30, 35, 40},
         {{10, 20}, {30, 40}}},
        {"seek between recordings", {{"A", {10, 15, 20}}, {"B", {30, 35, 40}}}, 25, Stamps{30, 35, 40},
         {{10, 20}, {30, 40}}},
        {"seek into a recording", {{"A", {10, 15, 20}}, {"B", {30, 35, 40}}}, 16, Stamps{20, 30, 35, 40},
         {{10, 20}, {30, 40}}},
        {"seek past the end", {{"A", {10, 15, 20}}, {"B", {30, 35, 40}}}, 45, std::nullopt, {{10, 20}, {30, 40}}},
        {"overlap: the one ending first comes first", {{"A", {10, 20, 30}}, {"B", {20, 22, 25}}}, 10,
         Stamps{20, 22, 25, 10, 20, 30}, {{20, 25}, {10, 30}}},
        {"overlap: a seek lands in the one ending first", {{"A", {10, 20, 30}}, {"B", {20, 22, 25}}}, 22,
         Stamps{22, 25, 10, 20, 30}, {{20, 25}, {10, 30}}},
        {"an empty location", {}, 0, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_dir location;
        for (const auto& [directory, stamps] : c.recordings) {
            fs::create_directories(location / directory);
            write_recording(location / directory / "rec", stamps);
        }
        Recording_location_reader reader(location.path(), std::nullopt, "rec");
        EXPECT_EQ(reader.read_next(), nullptr) << "nothing before a seek";
        EXPECT_EQ(reader.rescan(), static_cast<int>(c.recordings.size()));
        std::vector<std::pair<std::uint64_t, std::uint64_t>> intervals;
        for (const auto& interval : reader.time_intervals())
            intervals.emplace_back(time_to_stamp(interval.first), time_to_stamp(interval.last));
        EXPECT_EQ(intervals, c.intervals);
        const bool found = reader.seek(at(c.seek));
        ASSERT_EQ(found, c.read.has_value());
        if (found) {
            EXPECT_EQ(stamps_of(read_to_end(reader)), *c.read);
        }
    }
}

TEST_F(RecordingLocationReader, TimesEveryMessageThatCarriesAStamp) {
    fs::create_directories(dir / "A");
    {
        Recording_file_writer writer(dir / "A" / "rec");
        writer.write(stamped(10));
        // A record without coordinates has no stamp to order it by; it comes out where it lies in
        // the file, between 10 and 20, with an empty time.
        auto unstamped = stamped(0);
        unstamped.clear_coordinates();
        writer.write(unstamped);
        writer.write(stamped(20));
    }
    Recording_location_reader reader(dir.path(), std::nullopt, "rec");
    reader.rescan();
    ASSERT_TRUE(reader.seek(at(0)));
    EXPECT_EQ(reader.read_next_timed().first, at(10));
    const auto [time, message] = reader.read_next_timed();
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(time.has_value());
    EXPECT_EQ(reader.read_next_timed().first, at(20));
    EXPECT_EQ(reader.read_next_timed().second, nullptr);
    // Stamps are unsigned, so a time before 1970 has none and the conversion throws.
    EXPECT_THROW(reader.seek(boost::posix_time::ptime(boost::gregorian::date(1969, 12, 31))), tavin::Bad_cast_to);
}

TEST_F(RecordingLocationReader, RescansCheaplyWhileWritersAppend) {
    record({{"A", {10, 20}}, {"B", {30, 40}}});
    std::ofstream(dir / "plain.txt") << "not a recording";
    set_age(dir.path(), 10);
    // A plain file in the root cannot hold a recording, and a walk over the root complains about
    // it. Its message therefore serves as the sign that a scan walked the root.
    const std::string plain = "Could not scan recording file '" + (dir / "plain.txt" / "rec").string() + "'.";

    Recording_location_index index(dir.path(), std::nullopt, "rec");
    {
        Log_capture log;
        EXPECT_EQ(index.rescan(), 2);
        EXPECT_TRUE(logged(log, Severity::Error, plain)) << "a full scan";
    }
    {
        // The newest recording grows: picked up without walking the root.
        Log_capture log;
        // Replacing the files touches B's directory but not the root, whose modification time
        // stays as it was.
        fs::remove(dir / "B" / "rec.dat");
        fs::remove(dir / "B" / "rec.idx");
        write_recording(dir / "B" / "rec", {30, 40, 50});
        // Its index changed in a second that has not ended for the scans
        // below.
        const auto second = set_age(index_file_name(dir / "B" / "rec"), -100);
        // The age of -100 puts the index's time 100 seconds ahead. An index changed in a second
        // that is still running can change again without getting a new time, so an equal time does
        // not prove it unchanged.
        EXPECT_EQ(index.rescan(), 1);
        EXPECT_EQ(index.stamp_intervals().back(), (std::pair<std::uint64_t, std::uint64_t>{30, 50}));
        EXPECT_FALSE(logged(log, Severity::Error, plain));
        // Grown again within that second: the size tells.
        fs::remove(dir / "B" / "rec.dat");
        fs::remove(dir / "B" / "rec.idx");
        write_recording(dir / "B" / "rec", {30, 40, 50, 60});
        set_modification_time(index_file_name(dir / "B" / "rec"), second);
        EXPECT_EQ(index.rescan(), 1);
        EXPECT_EQ(index.stamp_intervals().back(), (std::pair<std::uint64_t, std::uint64_t>{30, 60}));
        EXPECT_EQ(index.rescan(), 0) << "nothing changed";
    }
    {
        // A new recording directory changes the root: a full walk.
        Log_capture log;
        fs::create_directories(dir / "C");
        write_recording(dir / "C" / "rec", {60, 70});
        EXPECT_EQ(index.rescan(), 1);
        EXPECT_TRUE(logged(log, Severity::Error, plain));
        EXPECT_EQ(index.stamp_intervals().size(), 3u);
    }
}

TEST_F(RecordingLocationReader, KeepsOneRecordingPerPathAndLastStamp) {
    // A and B both end at 20, and the index holds one recording per last stamp, so the one scanned
    // second is refused. Directory order is unspecified, hence the two accepted messages below.
    record({{"A", {10, 20}}, {"B", {15, 20}}, {"C", {30, 40}}});
    set_age(dir.path(), 10);
    Recording_location_index index(dir.path(), std::nullopt, "rec");
    Log_capture log;
    EXPECT_EQ(index.rescan(), 3) << "a refused recording still counts as scanned";
    EXPECT_EQ(index.stamp_intervals().size(), 2u);
    const auto refused = log.texts();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_TRUE(refused[0] == "Could not add info of recording file '" + (dir / "A" / "rec").string() + "'." ||
                refused[0] == "Could not add info of recording file '" + (dir / "B" / "rec").string() + "'.")
        << refused[0];

    // The newest recording grows to end where another ends: it leaves.
    fs::remove(dir / "C" / "rec.dat");
    fs::remove(dir / "C" / "rec.idx");
    // C now ends at 20 like the one that was kept. It cannot stay under 40, which it no longer
    // ends with, nor move to 20, so one recording remains.
    write_recording(dir / "C" / "rec", {5, 20});
    Log_capture update;
    EXPECT_EQ(index.rescan(), 1);
    EXPECT_TRUE(logged(update, Severity::Error,
                       "Could not update info of recording file '" + (dir / "C" / "rec").string() + "'."));
    EXPECT_EQ(index.stamp_intervals().size(), 1u);
}

TEST_F(RecordingLocationReader, ReportsMissingPlacesAndDropsVanishedRecordings) {
    Log_capture log;
    Recording_location_index missing(dir / "none", std::nullopt, "rec");
    EXPECT_EQ(missing.rescan(), 0);
    EXPECT_TRUE(logged(log, Severity::Error, "Recording location '" + (dir / "none").string() + "' missing."));

    // With a directory named, the scan looks into it alone, so the recording in other stays out of
    // the intervals. The directory may appear after this object was made; a later rescan finds it.
    Recording_location_index named(dir.path(), fs::path("take"), "rec");
    EXPECT_EQ(named.rescan(), 0);
    EXPECT_TRUE(logged(log, Severity::Error, "Recording directory '" + (dir / "take").string() + "' missing."));
    record({{"take", {10, 20}}, {"other", {30, 40}}});
    EXPECT_EQ(named.rescan(), 1);
    EXPECT_EQ(named.stamp_intervals(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{10, 20}}));

    // The index loses its entries: the recording leaves the index.
    write_bytes(index_file_name(dir / "take" / "rec"), "");
    EXPECT_EQ(named.rescan(), 0);
    EXPECT_TRUE(logged(log, Severity::Error,
                       "Could not rescan recording file '" + (dir / "take" / "rec").string() + "'."));
    EXPECT_TRUE(named.stamp_intervals().empty());
}

// The data-file offsets of a recording's index entries, in index order
// (entries of these tests are shorter than 128 bytes: one length byte).
std::vector<std::uint64_t> indexed_offsets(const fs::path& stem) {
    const std::string index = read_bytes(index_file_name(stem));
    std::vector<std::uint64_t> offsets;
    tavin::pb::container::v1::IndexEntry entry;
    for (std::size_t at = 0; at < index.size();) {
        const std::size_t length = static_cast<unsigned char>(index[at]);
        EXPECT_TRUE(entry.ParseFromString(index.substr(at + 1, length)));
        offsets.push_back(entry.offset());
        at += 1 + length;
    }
    return offsets;
}

// Low byte first, as the data file's length prefix is stored: 0x7fffffff becomes ff ff ff 7f.
std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

// Damaged data: reading goes on at the next indexed record, logs it at
// Error, and a length prefix never costs more memory than the file holds.
TEST_F(RecordingLocationReader, GoesOnAtTheNextIndexedRecordAfterDamage) {
    const Stamps stamps{100000, 200000, 300000, 400000};
    const struct {
        const char* name;
        std::uint64_t seek;
        // Changes the data file (its bytes, the offsets of its records).
        void (*damage)(std::string& data, const std::vector<std::uint64_t>& offsets);
        Stamps read;
    } cases[] = {
        {"a claim of 2 GiB - 1", 0, [](std::string& data, const std::vector<std::uint64_t>& offsets) {
             // Puts the largest signed 32-bit length before the record of 200000 and leaves its
             // body alone. A reader that allocated before checking would ask for almost 2 GiB
             // here.
             data.replace(offsets[1], 4, le32(0x7fffffffu));
         }, Stamps{100000, 300000, 400000}},
        {"a length no record has", 0, [](std::string& data, const std::vector<std::uint64_t>& offsets) {
             data.replace(offsets[1], 4, le32(0x80000000u));
         }, Stamps{100000, 300000, 400000}},
        {"a body that does not parse", 0, [](std::string& data, const std::vector<std::uint64_t>& offsets) {
             // Starting 4 bytes in keeps the length prefix intact, so the damage lies in the body
             // alone.
             for (auto i = offsets[1] + 4; i < offsets[2]; ++i) data[i] = '\xff';
         }, Stamps{100000, 300000, 400000}},
        {"an index offset into a record", 200000, nullptr, Stamps{300000, 400000}},
        {"cut in the last indexed record", 0, [](std::string& data, const std::vector<std::uint64_t>& offsets) {
             // Six bytes leave the 4-byte prefix and two bytes of the last body, as a writer
             // stopped in mid-record would.
             data.resize(offsets[3] + 6);
         }, Stamps{100000, 200000, 300000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Temp_dir location;
        fs::create_directories(location / "A");
        const auto stem = location / "A" / "rec";
        write_recording(stem, stamps);
        const auto offsets = indexed_offsets(stem);
        ASSERT_EQ(offsets.size(), 4u);
        if (c.damage) {
            std::string data = read_bytes(data_file_name(stem));
            c.damage(data, offsets);
            write_bytes(data_file_name(stem), data);
        } else {
            // The index sends the seek for 200000 three bytes into its record.
            std::string index = read_bytes(index_file_name(stem));
            tavin::pb::container::v1::IndexEntry entry;
            const std::size_t second = 1 + static_cast<unsigned char>(index[0]);
            const std::size_t length = static_cast<unsigned char>(index[second]);
            ASSERT_TRUE(entry.ParseFromString(index.substr(second + 1, length)));
            entry.set_offset(entry.offset() + 3);
            const std::string body = entry.SerializeAsString();
            // The entry gets a new length byte because a larger offset may need one more varint
            // byte: 126 fits in one, 126 + 3 = 129 takes two.
            index.replace(second, 1 + length, static_cast<char>(body.size()) + body);
            write_bytes(index_file_name(stem), index);
        }
        Log_capture log;
        // Taken before the reader exists, so that the scan, the seek and the reading count towards
        // the peak. The limit of 16 << 20 is 16 MiB, far below the nearly 2 GiB claimed in the
        // first case.
        const Peak_memory peak;
        Recording_location_reader reader(location.path(), std::nullopt, "rec");
        ASSERT_EQ(reader.rescan(), 1);
        ASSERT_TRUE(reader.seek(at(c.seek)));
        EXPECT_EQ(stamps_of(read_to_end(reader)), c.read);
        // Asked again, as every playback tick does: nothing more, no cost.
        EXPECT_EQ(reader.read_next(), nullptr);
        EXPECT_LT(peak.rise_bytes(), 16 << 20);
        // Damage that was skipped is told; a cut end is not damage.
        bool told = false;
        for (const auto& record : log.records())
            told = told || (record.severity == Severity::Error &&
                            record.text.find("no whole record at offset") != std::string::npos);
        // The cut case is the one that reads 100000 to 300000, so its result serves to single it
        // out as the case without an Error.
        EXPECT_EQ(told, c.read != (Stamps{100000, 200000, 300000}));
    }
}

// Adds an inserter and a buffer to the location fixture. A test goes through inserter.reader() to
// rescan and seek, then calls insert with a playback time and looks at what arrived in the buffer.
class DurationInserter : public RecordingLocationReader {
protected:
    using Buffer = tavin::cntr::Base_type_time_buffer;

    std::size_t insert(std::uint64_t time) { return inserter.insert(buffer, at(time)); }
    Stamps buffered() {
        Stamps stamps;
        // extract_until takes the entries out, so calling this also empties the buffer for the
        // next insertion.
        Buffer::Map all = buffer.write()->extract_until(boost::posix_time::pos_infin);
        for (const auto& [time, message] : all) stamps.push_back(time_to_stamp(time));
        return stamps;
    }

    // 0.2 s windows over records 0.1 s apart.
    Recording_location_reader_duration_inserter inserter{dir.path(), std::nullopt, "rec",
                                                         boost::posix_time::microseconds(200000)};
    tavin::cntr::Base_type_time_buffer_safe buffer{std::make_shared<Buffer>()};
};

// With 0.2 s windows, 100000 reaches to 300000 and takes three records. The same call again adds
// nothing, since the buffer already ends at 300000. The jump to 600000 passes over 400000 and
// 500000 by a seek, and reading 800000 leaves nothing for the last case.
TEST_F(DurationInserter, FillsOneWindowAtATime) {
    record({{"A", {100000, 200000, 300000, 400000, 500000, 600000, 700000, 800000}}});
    inserter.reader().rescan();
    EXPECT_EQ(insert(100000), 0u) << "no current recording before a seek";
    ASSERT_TRUE(inserter.reader().seek(at(0)));

    const struct {
        const char* name;
        std::uint64_t time;
        std::size_t inserted;
        Stamps buffer;  // after the call (then emptied)
        bool keep;      // leave the buffer filled for the next case
    } cases[] = {
        {"the window and the first record past its end", 100000, 3, {100000, 200000, 300000}, true},
        {"a buffer reaching the window's end is left alone", 100000, 0, {100000, 200000, 300000}, false},
        {"behind: a seek instead of reading the records between", 600000, 3, {600000, 700000, 800000}, false},
        {"the end of the recording", 700000, 0, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(insert(c.time), c.inserted);
        // buffered() would empty the buffer, which the next case needs full, so the contents are
        // checked there.
        if (c.keep) continue;
        EXPECT_EQ(buffered(), c.buffer);
    }
}

TEST_F(DurationInserter, TakesTheFirstOfEqualTimesAndNothingWithoutATime) {
    fs::create_directories(dir / "A");
    {
        Recording_file_writer writer(dir / "A" / "rec");
        writer.write(stamped(100000, "first"));
        writer.write(stamped(100000, "second"));
        auto unstamped = stamped(0);
        unstamped.clear_coordinates();
        writer.write(unstamped);
        writer.write(stamped(150000));
        writer.write(stamped(400000));
    }
    inserter.reader().rescan();
    ASSERT_TRUE(inserter.reader().seek(at(0)));
    // The window ends at 300000. Of the five records the second 100000 and the unstamped one are
    // dropped; 100000, 150000 and 400000 go in, the last as the first record past the end.
    EXPECT_EQ(insert(100000), 3u);
    const auto all = buffer.write()->extract_until(boost::posix_time::pos_infin);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all.begin()->second->read()->sourceid(), "first");
}

TEST_F(DurationInserter, DropsRecordsStillBehindAfterASeekInsteadOfLooping) {
    // An index that points the seek at a record before the time.
    fs::create_directories(dir / "A");
    write_recording(dir / "A" / "rec", {100000, 200000, 300000, 400000});
    const std::string index = read_bytes(index_file_name(dir / "A" / "rec"));
    {
        tavin::pb::container::v1::IndexEntry entry;
        std::string forged;
        std::size_t at_entry = 0;
        std::uint64_t first_offset = 0;
        for (int i = 0; at_entry < index.size(); ++i) {
            const std::size_t length = static_cast<unsigned char>(index[at_entry]);
            ASSERT_TRUE(entry.ParseFromString(index.substr(at_entry + 1, length)));
            if (i == 0) first_offset = entry.offset();
            if (i == 2) entry.set_offset(first_offset);  // 300000 -> the record of 100000
            const std::string body = entry.SerializeAsString();
            forged += static_cast<char>(body.size()) + body;
            at_entry += 1 + length;
        }
        write_bytes(index_file_name(dir / "A" / "rec"), forged);
    }
    inserter.reader().rescan();
    ASSERT_TRUE(inserter.reader().seek(at(0)));
    // The reader stands at 100000, behind 250000, so it seeks. The first index entry at or after
    // that time is 300000, which now leads back to the record of 100000; that and 200000 are
    // dropped, and 300000 and 400000 lie within the window to 450000. A second seek would land in
    // the same place again.
    EXPECT_EQ(insert(250000), 2u);
    EXPECT_EQ(buffered(), (Stamps{300000, 400000}));
}

// Live playback: the reader reached the end of the newest recording while
// its writer still records; what the writer appends later is delivered by
// the next insertions, with no seek asked of the receiver.
TEST_F(DurationInserter, ContinuesTheNewestRecordingAsItsWriterAppends) {
    fs::create_directories(dir / "A");
    Recording_file_writer writer(dir / "A" / "rec");
    for (const std::uint64_t stamp : {100000u, 200000u, 300000u}) ASSERT_TRUE(writer.write(stamped(stamp)));
    // flush makes the records visible to the reader while the writer keeps its files open.
    writer.flush();
    inserter.reader().rescan();
    ASSERT_TRUE(inserter.reader().seek(at(0)));
    EXPECT_EQ(insert(100000), 3u);
    EXPECT_EQ(buffered(), (Stamps{100000, 200000, 300000}));
    // The buffer was just emptied, so the 0 comes from the reader having nothing past 300000.
    EXPECT_EQ(insert(300000), 0u) << "at the live edge";

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const std::uint64_t first = 400000 + 200000 * static_cast<std::uint64_t>(round);
        ASSERT_TRUE(writer.write(stamped(first)));
        ASSERT_TRUE(writer.write(stamped(first + 100000)));
        writer.flush();
        inserter.reader().rescan();
        // Asking for 350000 in the first round gives a window to 550000, which holds both new
        // records. The time lies before them, so the reader is not behind and goes on from where
        // it stopped.
        EXPECT_EQ(insert(first - 50000), 2u);
        EXPECT_EQ(buffered(), (Stamps{first, first + 100000}));
        EXPECT_EQ(inserter.reader().time_intervals().back().last, at(first + 100000)) << "the index grew too";
    }
    writer.close();
}

TEST_F(DurationInserter, TimeAlreadyBufferedThrowsWithTheEarlierOnesInserted) {
    record({{"A", {100000, 200000, 300000}}});
    inserter.reader().rescan();
    ASSERT_TRUE(inserter.reader().seek(at(0)));
    Buffer::Map present;
    present.emplace(at(200000), std::make_shared<tavin::Reader_writer_safe<tavin::pb::container::v1::BaseType>>(
                                    std::make_shared<tavin::pb::container::v1::BaseType>(stamped(1))));
    buffer.write()->insert(std::move(present));
    // The window from 50000 ends at 250000, past the buffered 200000, so the inserter reads on:
    // 100000 goes in, 200000 collides and throws, and 300000 is not inserted.
    EXPECT_THROW(insert(50000), tavin::cntr::Map_insertion_failure);
    EXPECT_EQ(buffered(), (Stamps{100000, 200000}));
}

} // namespace
