/*
 * Exercises Length_prefixed_file_reader on files written byte by byte: whole records, cut ones,
 * bodies that do not parse, huge claimed lengths and positions beyond 2 GiB. A record is a length
 * followed by a serialized message, and the helpers le32 and record build it in the fixed 32-bit
 * form. read gives the next message that parses, or null when no whole record is left. The reader
 * then keeps its place at the cut record, which lets a test extend the file and read on. The
 * fixture gives each test its own temporary directory.
 */
#include "tavin/msg/container/v1/length_prefixed_file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "support/peak_memory.h"
#include "support/recording_fixture.h"
#include "support/temp_dir.h"
#include "tavin/core/exception.h"
#include "tavin/msg/controlmessages/v1/pipeline_file.h"
#include "tavin/pb/container/v1/IndexEntry.pb.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace {

namespace fs = std::filesystem;
using namespace tavin::test;
using tavin::msg::container::v1::Length_prefix;
using tavin::msg::container::v1::Length_prefixed_file_reader;
using tavin::msg::container::v1::Record_status;

// Puts the lowest byte first on any host, because the cast keeps only the low eight bits after
// each shift: 258 becomes 02 01 00 00.
std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

std::string record(std::uint64_t stamp) {
    const std::string body = stamped(stamp).SerializeAsString();
    return le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Stops at the first null, which means either the end of the file or a cut record. It may be
// called again on the same reader to collect what was added since.
std::vector<std::uint64_t> read_all(Length_prefixed_file_reader& reader) {
    std::vector<tavin::pb::container::v1::BaseType> messages;
    while (const auto message = reader.read()) messages.push_back(*message);
    return stamps_of(messages);
}

class LengthPrefixedFileReader : public ::testing::Test {
protected:
    // Must be declared before file, whose initializer uses it; members are initialized in order of
    // declaration.
    Temp_dir dir;
    fs::path file = dir / "r.dat";
};

TEST_F(LengthPrefixedFileReader, ReadsWholeRecordsAndSkipsBodiesThatDoNotParse) {
    tavin::pb::container::v1::BaseType nameless = stamped(9);
    nameless.clear_sourceid();
    // sourceid is a required field, so the partial form is needed to serialize a message without
    // it.
    const std::string nameless_bytes = nameless.SerializePartialAsString();
    const std::string two = record(1) + record(2);
    // A record cut at the end of the file is no error and logs nothing, while a complete body that
    // does not parse logs one error and reading goes on behind it. The cut body keeps the 4 prefix
    // bytes and 5 bytes at most of the message. The strings with explicit lengths may hold zero
    // bytes, which a plain literal would end at.
    const struct {
        const char* name;
        std::string bytes;
        std::vector<std::uint64_t> stamps;
        std::size_t parse_errors;
    } cases[] = {
        {"empty file", "", {}, 0},
        {"two records", two, {1, 2}, 0},
        {"a cut length prefix", two + std::string("\x10\x00", 2), {1, 2}, 0},
        {"a cut body", two + record(3).substr(0, 9), {1, 2}, 0},
        {"an empty body", two + le32(0), {1, 2}, 1},
        {"a malformed body between", record(1) + le32(2) + std::string("\x0f\x01", 2) + record(2), {1, 2}, 1},
        {"a required field missing", record(1) + le32(static_cast<std::uint32_t>(nameless_bytes.size())) +
                                         nameless_bytes + record(2),
         {1, 2}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log_capture log;
        write_bytes(file, c.bytes);
        Length_prefixed_file_reader reader;
        ASSERT_TRUE(reader.open(file));
        EXPECT_EQ(read_all(reader), c.stamps);
        // Comparing the whole list checks the number of errors as well as their severity and text,
        // and that nothing else was logged.
        EXPECT_EQ(log.records(), std::vector<Log_capture::Record>(
                                     c.parse_errors, {tavin::log::Severity::Error, "Could not parse input."}));
    }
}

TEST_F(LengthPrefixedFileReader, ReadsACutRecordOnceItsWriterHasFinishedIt) {
    const std::string small = record(2);
    auto large_message = stamped(3);
    large_message.add_data()->set_buffer(std::string(600 * 1024, 'x'));  // larger than the read buffer
    const std::string large_body = large_message.SerializeAsString();
    const std::string large = le32(static_cast<std::uint32_t>(large_body.size())) + large_body;

    // Five bytes are the whole prefix and one byte of the body, so the length is known but the
    // record is not complete.
    write_bytes(file, record(1) + small.substr(0, 5));
    Length_prefixed_file_reader reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_EQ(read_all(reader), (std::vector<std::uint64_t>{1}));

    // The file is written anew with the same leading bytes, so the position the reader kept still
    // fits. It must go on with record 2 and not return record 1 again. The large record is cut at
    // 300 KiB, about half of its body.
    write_bytes(file, record(1) + small + large.substr(0, 300 * 1024));
    EXPECT_EQ(read_all(reader), (std::vector<std::uint64_t>{2}));
    write_bytes(file, record(1) + small + large + record(4));
    EXPECT_EQ(read_all(reader), (std::vector<std::uint64_t>{3, 4}));
}

TEST_F(LengthPrefixedFileReader, LengthAboveTheSignedLimitThrowsBadCastTo) {
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold. The record before
    // it must still be read normally.
    write_bytes(file, record(1) + le32(0x80000000u) + "body");
    Length_prefixed_file_reader reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_NE(reader.read(), nullptr);
    EXPECT_THROW(reader.read(), tavin::Bad_cast_to);
}

// A length prefix claims up to 2 GiB of a file that holds a few bytes:
// nothing is allocated for the claim, whatever way the record is read.
TEST_F(LengthPrefixedFileReader, ClaimedLengthsCostNoMoreThanTheFileHolds) {
    const std::string huge_fixed = le32(0x7fffffffu);
    // The same length as huge_fixed in varint form: four bytes with 7 payload bits each and a last
    // one with 3 make 31 set bits.
    const std::string huge_varint("\xff\xff\xff\xff\x07", 5);
    const std::string body(3000, 'x');
    // first and second are the results of two reads in a row. A cut record is not consumed, so it
    // is reported as cut again. With parse_cut the bytes present are taken as the body; they do
    // not parse, and since they are consumed the next read finds the end.
    const struct {
        const char* name;
        std::string bytes;
        Length_prefix prefix;
        bool parse_cut;
        Record_status first;
        Record_status second;
    } cases[] = {
        {"data file of a prefix alone", huge_fixed, Length_prefix::fixed32, false, Record_status::cut,
         Record_status::cut},
        {"data record then a huge claim", record(1) + huge_fixed + body, Length_prefix::fixed32, false,
         Record_status::parsed, Record_status::cut},
        {"index file of a prefix alone", huge_varint, Length_prefix::varint32, false, Record_status::cut,
         Record_status::cut},
        {"index claim over a body", huge_varint + body, Length_prefix::varint32, false, Record_status::cut,
         Record_status::cut},
        {"cut body parsed as far as it goes", huge_fixed + body, Length_prefix::fixed32, true,
         Record_status::unparsed, Record_status::ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(file, c.bytes);
        Log_capture log;
        // Started before the reader exists, so that the reader's own buffers count towards the
        // limit as well.
        const tavin::test::Peak_memory peak;
        Length_prefixed_file_reader reader;
        ASSERT_TRUE(reader.open(file));
        tavin::pb::container::v1::BaseType message;
        EXPECT_EQ(reader.read_record(message, c.prefix, c.parse_cut), c.first);
        // Read again, as playback does every tick.
        EXPECT_EQ(reader.read_record(message, c.prefix, c.parse_cut), c.second);
        // 16 MiB leaves room for buffers but is far below the claimed 2 GiB.
        EXPECT_LT(peak.rise_bytes(), 16 << 20);
    }
    // A body that never parses: the claim alone must not cost memory.
    write_bytes(dir / "r.tvp", huge_fixed + std::string(3000, '\x0f'));
    const tavin::test::Peak_memory peak;
    EXPECT_EQ(tavin::msg::controlmessages::v1::read_pipeline_file(dir / "r.tvp"), nullptr);
    EXPECT_LT(peak.rise_bytes(), 16 << 20);
}

TEST_F(LengthPrefixedFileReader, OpensOnlyRegularFilesAndOnlyOnce) {
    fs::create_directory(dir / "d");
    ASSERT_EQ(::mkfifo((dir / "f").c_str(), 0600), 0);  // opening it would block
    // One reader goes through all the refused paths, which also shows that a failed open leaves it
    // ready for the next.
    Length_prefixed_file_reader reader;
    EXPECT_FALSE(reader.open(dir / "missing"));
    EXPECT_FALSE(reader.open(dir / "d"));
    EXPECT_FALSE(reader.open(dir / "f"));
    write_bytes(file, record(1));
    // The kernel would open "r.dat" for the text "r.dat\0x".
    EXPECT_FALSE(reader.open(fs::path(file.string() + std::string("\0x", 2))));
    ASSERT_TRUE(reader.open(file));
    // A reader that is already open refuses even the same file; it has to be closed first.
    EXPECT_FALSE(reader.open(file));
    EXPECT_EQ(reader.size(), record(1).size());
    reader.close();
    // Closing twice is allowed, and reading after that gives null instead of throwing.
    reader.close();
    EXPECT_EQ(reader.read(), nullptr);
}

TEST_F(LengthPrefixedFileReader, ReadsPastTwoGibibytesInASparseFile) {
    // A hole of 2 GiB, then records: nothing reads the hole, but every
    // position after it lies beyond a signed 32-bit count.
    const std::uint64_t hole = (std::uint64_t{1} << 31) + 16;
    const std::string tail = record(7) + record(8) + record(9);
    {
        const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(descriptor, 0);
        // Writing past the end of the empty file leaves a hole before the tail. On file systems
        // with sparse files the hole takes up next to no disk space.
        ASSERT_EQ(::pwrite(descriptor, tail.data(), tail.size(), static_cast<off_t>(hole)),
                  static_cast<ssize_t>(tail.size()));
        ::close(descriptor);
    }
    Length_prefixed_file_reader reader;
    ASSERT_TRUE(reader.open(file));
    EXPECT_EQ(reader.size(), hole + tail.size());
    // seek takes a byte position from the start of the file, which has to be the start of a
    // record. Skipping the length of record 7 lands on record 8.
    reader.seek(hole + record(7).size());
    EXPECT_EQ(read_all(reader), (std::vector<std::uint64_t>{8, 9}));
    // The reader has reached the end by now, so this also checks that seeking back makes it read
    // again.
    reader.seek(hole);
    EXPECT_EQ(read_all(reader), (std::vector<std::uint64_t>{7, 8, 9}));
}

} // namespace
