/*
 * Checks how a pipeline is stored on disk: one record made of a four-byte little-endian length and
 * the serialized message, in a file whose extension is forced to .tvp. Reading gives null where
 * there is no usable record, logs an error when the body cannot be parsed, and throws when the
 * length is too large. Writing returns false on failure and must leave an existing file as it was.
 * Most tests work in a temporary directory with a log capture, and the last one exchanges files
 * with a Python program in both directions.
 */
#include "tavin/msg/controlmessages/v1/pipeline_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>
#include <gtest/gtest.h>

#include "support/command.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace {

namespace fs = std::filesystem;
namespace pb = tavin::pb::controlmessages::v1;
using google::protobuf::util::MessageDifferencer;
using tavin::msg::controlmessages::v1::pipeline_file_path;
using tavin::msg::controlmessages::v1::read_pipeline_file;
using tavin::msg::controlmessages::v1::write_pipeline_file;
using tavin::test::File_size_limit;
using tavin::test::Log_capture;
using Texts = std::vector<std::string>;

// The same pipeline as the Python peer's sample.
pb::Pipeline sample_pipeline() {
    // The Python exchange compares its files with this message, so a change here needs the same
    // change in the peer's sample.
    pb::Pipeline pipeline;
    pipeline.set_version(3);
    auto* settings = pipeline.mutable_recordingsettings();
    settings->set_name("System V2 Pipeline");
    auto* in = settings->add_pipelineinputpipes();
    in->set_id(1);
    in->set_name("in");
    auto* component = settings->add_pipelinecomponents();
    component->set_componenttype("tavin::cmp::msg::Gate_component");
    component->set_id(2);
    component->set_name("gate");
    auto* property = component->add_properties();
    property->set_key("open");
    property->add_values()->set_stringvalue("true");
    auto* out = settings->add_pipelineoutputpipes();
    out->set_id(3);
    out->set_name("out");
    // The connections refer to the ids set above: input pipe 1 feeds component 2, and component 2
    // feeds output pipe 3.
    auto* first = settings->add_pipelinecomponentconnections();
    first->set_fromid(1);
    first->set_toid(2);
    first->set_order(0);
    first->set_threadmode(pb::PipelineComponentConnection::SINGLE_THREADED);
    first->set_topipeid("in");
    auto* second = settings->add_pipelinecomponentconnections();
    second->set_fromid(2);
    second->set_toid(3);
    second->set_order(1);
    second->set_threadmode(pb::PipelineComponentConnection::MULTI_THREADED);
    second->set_frompipeid("out");
    return pipeline;
}

// Builds the length prefix by shifting, so the result does not depend on the byte order of the
// machine: 100 becomes 64 00 00 00 in hex. The braces list four characters, so zero bytes are kept
// and the string is always four long.
std::string le32(std::uint32_t n) {
    return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are in
    // the file before the caller reads it. Opening it this way also truncates what an earlier case
    // left there.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> directory_entries(const fs::path& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    // A directory iterator has no defined order, so the names are sorted to make comparisons
    // stable.
    std::sort(names.begin(), names.end());
    return names;
}

// GoogleTest makes a new fixture for each test, so every test starts with its own directory and an
// empty log.
class PipelineFile : public ::testing::Test {
protected:
    tavin::test::Temp_dir dir;
    Log_capture log;
};

// The path is changed in place. Only the last extension is replaced, so "a/b.c.txt" becomes
// "a/b.c.tvp", and a name without one gets it appended. An upper-case ".TVP" is rewritten too.
TEST(PipelineFilePath, MakesTheExtensionTvp) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b.txt", "a/b.tvp"}, {"a/b", "a/b.tvp"},     {"a/b.c.txt", "a/b.c.tvp"},
        {"a/b.TVP", "a/b.tvp"}, {"a/b.tvp", "a/b.tvp"}, {"b", "b.tvp"},
    };
    for (const auto& c : cases) {
        fs::path path = c.in;
        pipeline_file_path(path);
        EXPECT_EQ(path, fs::path(c.out)) << c.in;
    }
}

TEST_F(PipelineFile, WritesExactlyOneRecordAndReadsItBack) {
    const pb::Pipeline pipeline = sample_pipeline();
    ASSERT_TRUE(write_pipeline_file(pipeline, dir / "p"));
    // The sole entry shows both that the extension was added to "p" and that no helper file
    // remains.
    EXPECT_EQ(directory_entries(dir.path()), Texts{"p.tvp"});

    const std::string body = pipeline.SerializeAsString();
    EXPECT_EQ(read_bytes(dir / "p.tvp"), le32(static_cast<std::uint32_t>(body.size())) + body);

    // Asking for "p.txt" finds "p.tvp", because reading adjusts the extension in the same way as
    // writing.
    const auto read = read_pipeline_file(dir / "p.txt");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(MessageDifferencer::Equals(*read, pipeline));

    // Replacing a file keeps its permissions.
    fs::permissions(dir / "p.tvp", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(write_pipeline_file(pb::Pipeline(), dir / "p.tvp"));
    // An empty pipeline serializes to no bytes, so the record is just its length, four zero bytes,
    // and nothing of the longer old record remains.
    EXPECT_EQ(read_bytes(dir / "p.tvp"), le32(0));
    EXPECT_EQ(fs::status(dir / "p.tvp").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(PipelineFile, ReadsOnlyCompleteRecords) {
    const pb::Pipeline pipeline = sample_pipeline();
    const std::string body = pipeline.SerializeAsString();
    pb::Pipeline version_only;
    version_only.set_version(3);
    // Used below with a length of 100: the data ends early but on a field boundary, so the parser
    // sees a whole message and the short record is accepted.
    const std::string version_bytes = version_only.SerializeAsString();  // one complete field
    pb::Pipeline nameless;
    nameless.mutable_recordingsettings();
    // The partial variant is needed because the settings lack their required name, which
    // SerializeAsString would complain about.
    const std::string nameless_bytes = nameless.SerializePartialAsString();
    const pb::Pipeline empty;  // an empty body is a valid pipeline

    // Fewer than four bytes count as no record and give null without a log entry. From four bytes
    // on, a body that fails to parse gives null and one error. Bytes after the stated length are
    // ignored.
    const struct {
        const char* name;
        std::string bytes;
        const pb::Pipeline* expected;  // null: no pipeline
        bool logged;
    } cases[] = {
        {"empty file", "", nullptr, false},
        {"three bytes", std::string("\x05\x00\x00", 3), nullptr, false},
        {"length zero", le32(0), &empty, false},
        {"trailing bytes", le32(static_cast<std::uint32_t>(body.size())) + body + "\xff\xff garbage", &pipeline,
         false},
        {"cut inside a field", le32(static_cast<std::uint32_t>(body.size())) + body.substr(0, body.size() - 3),
         nullptr, true},
        {"cut after a complete field", le32(100) + version_bytes, &version_only, false},
        {"required name missing", le32(static_cast<std::uint32_t>(nameless_bytes.size())) + nameless_bytes,
         nullptr, true},
        {"malformed body", le32(2) + std::string("\x0f\x01", 2), nullptr, true},
        {"length larger than the rest, cut inside the length's field", le32(0x7fffffff) + std::string("\x18", 1),
         nullptr, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case keeps the errors of earlier cases out of the count.
        Log_capture local;
        write_bytes(dir / "p.tvp", c.bytes);
        const auto read = read_pipeline_file(dir / "p.tvp");
        if (c.expected) {
            ASSERT_NE(read, nullptr);
            EXPECT_TRUE(MessageDifferencer::Equals(*read, *c.expected));
        } else {
            EXPECT_EQ(read, nullptr);
        }
        if (c.logged) {
            // Exactly one entry is required before it is indexed below.
            ASSERT_EQ(local.records().size(), 1u);
            EXPECT_EQ(local.records()[0], (Log_capture::Record{tavin::log::Severity::Error, "Could not parse input."}));
        } else {
            EXPECT_TRUE(local.texts().empty());
        }
    }
}

TEST_F(PipelineFile, OversizedLengthThrowsBadCastTo) {
    // 0x80000000 is 2^31, one more than the largest signed 32-bit value. The length 0x7fffffff in
    // the table above is still accepted as a length and fails only on its body.
    write_bytes(dir / "p.tvp", le32(0x80000000u) + "body");
    EXPECT_THROW(read_pipeline_file(dir / "p.tvp"), tavin::Bad_cast_to);
    write_bytes(dir / "p.tvp", le32(0xffffffffu));
    EXPECT_THROW(read_pipeline_file(dir / "p.tvp"), tavin::Bad_cast_to);
}

TEST_F(PipelineFile, GivesNothingSilentlyWithoutARegularFile) {
    // The directory and the FIFO carry the .tvp extension because reading forces it: a request for
    // "d" looks at "d.tvp".
    fs::create_directory(dir / "d.tvp");
    ASSERT_EQ(::mkfifo((dir / "f.tvp").c_str(), 0600), 0);  // opening it would block
    EXPECT_EQ(read_pipeline_file(""), nullptr);
    EXPECT_EQ(read_pipeline_file(dir / "missing"), nullptr);
    EXPECT_EQ(read_pipeline_file(dir / "d"), nullptr);
    EXPECT_EQ(read_pipeline_file(dir / "f"), nullptr);
    EXPECT_EQ(read_pipeline_file(dir / "missing" / "p"), nullptr);
    EXPECT_TRUE(log.texts().empty());
}

TEST_F(PipelineFile, WriteThatCannotCreateTheFileFails) {
    // An empty path is refused without a log entry, unlike the cases below, which each log one
    // error.
    EXPECT_FALSE(write_pipeline_file(sample_pipeline(), ""));
    EXPECT_TRUE(log.texts().empty());

    fs::create_directory(dir / "d.tvp");
    const struct {
        fs::path path;
        fs::path logged;
    } cases[] = {
        {dir / "missing" / "p", dir / "missing" / "p.tvp"},
        {dir / "d", dir / "d.tvp"},  // a directory is never replaced
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Log_capture local;
        EXPECT_FALSE(write_pipeline_file(sample_pipeline(), c.path));
        // The message names the path after the extension was added, not the one the caller passed.
        EXPECT_EQ(local.texts(), Texts{"Error opening file '" + c.logged.string() + "'."});
    }
    EXPECT_TRUE(fs::is_directory(dir / "d.tvp"));
    // The directory must still be the only entry, so a failed write leaves no partial file beside
    // it.
    EXPECT_EQ(directory_entries(dir.path()), Texts{"d.tvp"});
}

TEST_F(PipelineFile, FailedWriteOrCloseLeavesTheExistingFileIntact) {
    // A value of 200,000 characters does not fit in the stream's buffer, so this failure shows
    // during the write and not at close.
    pb::Pipeline large = sample_pipeline();
    large.mutable_recordingsettings()->mutable_pipelinecomponents(0)->mutable_properties(0)->mutable_values(0)
        ->set_stringvalue(std::string(200000, 'x'));
    const struct {
        const char* name;
        pb::Pipeline pipeline;
        std::string first_log;
    } cases[] = {
        // Small enough to sit in the stream's buffer: the failure shows at close.
        {"close", sample_pipeline(), "Error closing file '" + (dir / "p.tvp").string() + "': File too large"},
        {"write", large, "Error writing to file '" + (dir / "p.tvp").string() + "'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pb::Pipeline original;
        // A different version makes the old file distinguishable from both pipelines that are
        // written over it.
        original.set_version(2);
        ASSERT_TRUE(write_pipeline_file(original, dir / "p.tvp"));
        const std::string before = read_bytes(dir / "p.tvp");

        Log_capture local;
        bool written = true;
        {
            // The inner block ends the limit's lifetime right after the write, so that it covers
            // neither the checks nor the original file of the next case.
            File_size_limit limit(16);
            written = write_pipeline_file(c.pipeline, dir / "p.tvp");
        }
        EXPECT_FALSE(written);
        // Guards the two front() calls below. Only the first entry is compared, so further
        // messages may follow it.
        ASSERT_FALSE(local.texts().empty());
        EXPECT_EQ(local.texts().front(), c.first_log);
        EXPECT_EQ(local.records().front().severity, tavin::log::Severity::Error);
        // The old bytes must be complete, which rules out writing straight into the existing file.
        EXPECT_EQ(read_bytes(dir / "p.tvp"), before);
        EXPECT_EQ(directory_entries(dir.path()), Texts{"p.tvp"}) << "no temporary file is left behind";
    }
}

// Runs the Python peer; its standard output, or nothing when it failed.
std::string run_python_peer(const std::string& mode, const fs::path& path, int& status) {
    // The path is put in single quotes so that a space in the temporary directory's name does not
    // split the argument. The caller learns of a failure through status.
    return tavin::test::run_command(
        tavin::test::python_command("sdk/tests/tavin/msg/controlmessages/v1/pipeline_file_peer.py") + " " + mode +
            " '" + path.string() + "'",
        status);
}

TEST_F(PipelineFile, InteroperatesWithPythonProtobuf) {
    int status = 0;
    // The peer gets the full file name, as the forced extension is a rule of the C++ functions.
    // The status is checked before the file is read, so a peer that failed is not reported as a
    // format error.
    run_python_peer("write", dir / "python.tvp", status);
    ASSERT_EQ(status, 0);
    const auto from_python = read_pipeline_file(dir / "python.tvp");
    ASSERT_NE(from_python, nullptr);
    EXPECT_TRUE(MessageDifferencer::Equals(*from_python, sample_pipeline()));

    ASSERT_TRUE(write_pipeline_file(sample_pipeline(), dir / "cpp"));
    // The peer prints what it read as protobuf text. This is parsed again and compared as a
    // message, so the layout of the text does not matter.
    const std::string text = run_python_peer("read", dir / "cpp.tvp", status);
    ASSERT_EQ(status, 0);
    pb::Pipeline parsed;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &parsed)) << text;
    EXPECT_TRUE(MessageDifferencer::Equals(parsed, sample_pipeline())) << text;
}

} // namespace
