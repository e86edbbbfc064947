/*
 * Checks what the logger prints, with and without a stdout sink, and how long the logger object
 * lives. The output tests log in a forked child that sends its lines to a file in a temporary
 * directory; the parent then waits for exit code 0, reads the file and compares it line by line.
 * The sink's form is matched in full by a regular expression, the default output only by label and
 * text. The lifetime tests run in the test process itself, which they need to find without a
 * living logger.
 */
#include "tavin/log/logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/log/sources/logger.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "tavin/log/entry.h"

namespace tavin::log {
namespace {

// The logging core is process-wide and a sink cannot be taken back, so each
// of these tests logs in a forked child and checks what it wrote to a file.
class LoggerOutput : public ::testing::Test {
protected:
    // In "fast" style the child goes on from the fork with the parent's paths. The "threadsafe"
    // style would run the test again from its start, with a Temp_dir of the child's own.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    // A file that is missing and one that is empty both give an empty list.
    std::vector<std::string> lines(const std::string& name) const {
        std::ifstream in(dir / name);
        std::vector<std::string> result;
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }

    std::string file(const std::string& name) const { return (dir / name).string(); }

    test::Temp_dir dir;
};

void write(Severity severity, const char* text, std::uint32_t multiplicity = 1) {
    Entry entry(severity);
    entry.multiplicity = multiplicity;
    entry.write(Text(text));
}

TEST_F(LoggerOutput, StdoutSinkLineFormatAndFilter) {
    const std::string out_path = file("out.log");
    const std::string tid_path = file("tid.txt");
    // _Exit() runs no destructors and flushes no streams, so lines reach out.log only if the sink
    // has flushed them by itself. The thread id is written through a temporary stream, which
    // closes at the end of its statement and so before the exit.
    EXPECT_EXIT(
        {
            static std::ofstream out(out_path);
            add_stdout_sink(out, Severity::Warning);
            write(Severity::Debug, "debug");
            write(Severity::Info, "info");
            write(Severity::Warning, "warning");
            write(Severity::Error, "error", 3);
            write(Severity::Fatal, "fatal");
            write_exception(Entry(Severity::Warning), std::runtime_error("boom"));
            // A record without the Severity attribute is not printed.
            boost::log::sources::logger plain;
            BOOST_LOG(plain) << "plain";
            // A second sink is not made: the first keeps its stream and minimum.
            static std::ofstream other(out_path + ".other");
            add_stdout_sink(other, Severity::Debug);
            write(Severity::Info, "still filtered");
            write(Severity::Error, "last");
            std::ofstream(tid_path) << ::syscall(SYS_gettid);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    const std::vector<std::string> got = lines("out.log");
    // Five of the nine records remain: the two below Warning, the plain one and the Info after the
    // second add_stdout_sink() call are left out. The final "last" shows that the first sink still
    // works after that call.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_TRUE(lines("out.log.other").empty());

    std::ifstream tid_in(tid_path);
    long tid = 0;
    tid_in >> tid;
    // The id comes from the child, where the records were logged, and is padded to eight hex
    // digits: 4660 becomes 0x00001234.
    char thread[16];
    std::snprintf(thread, sizeof thread, "0x%08lx", tid);

    // The groups are line number, thread, severity, multiplicity and text. The time is checked for
    // its form only and is not captured.
    const std::regex line_form(
        R"(\[(\d+)\] \[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] \[(0x[0-9a-f]{8})\] \[(\w+)\] \[(\d+)x\] (.*))");
    struct {
        const char* severity;
        const char* multiplicity;
        const char* text;
    } expected[] = {
        {"Warning", "1", "warning"},
        {"Error", "3", "error"},
        {"Fatal", "1", "fatal"},
        {"Warning", "1", "Exception: boom"},
        {"Error", "1", "last"},
    };
    long previous_line = 0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]);
        std::smatch match;
        ASSERT_TRUE(std::regex_match(got[i], match, line_form));
        const long line_id = std::stol(match[1]);
        // Numbers must rise but may skip, so records that were not printed may have used some up.
        // Starting from 0, the first must be at least 1.
        EXPECT_GT(line_id, previous_line);
        previous_line = line_id;
        EXPECT_EQ(match[2], thread);
        EXPECT_EQ(match[3], expected[i].severity);
        EXPECT_EQ(match[4], expected[i].multiplicity);
        EXPECT_EQ(match[5], expected[i].text);
    }
}

// Before any sink (before the options are parsed), each record is labelled
// by its own severity.
TEST_F(LoggerOutput, WithoutSinkTheDefaultOutputPrintsEveryRecordLabelledByItsSeverity) {
    const std::string out_path = file("stdout.log");
    // The child points its own stdout at the file, which leaves the parent's untouched; exit code
    // 2 marks a failure to do so and fails the test. The fflush() is needed because _Exit() would
    // drop what stdio still holds.
    EXPECT_EXIT(
        {
            if (std::freopen(out_path.c_str(), "w", stdout) == nullptr) std::_Exit(2);
            write(Severity::Debug, "quiet detail");
            write(Severity::Info, "news");
            write(Severity::Warning, "careful");
            write(Severity::Error, "broken");
            write(Severity::Fatal, "loud");
            std::fflush(stdout);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> got = lines("stdout.log");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"[debug]", "quiet detail"}, {"[info]", "news"}, {"[warning]", "careful"},
        {"[error]", "broken"},       {"[fatal]", "loud"}};
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(got[i]);
        // Only searched for within the line, so whatever else the default output prints around
        // label and text is left open.
        EXPECT_NE(got[i].find(expected[i].first), std::string::npos);
        EXPECT_NE(got[i].find(expected[i].second), std::string::npos);
    }
}

TEST(Logger, DisabledEntryDoesNotCreateTheLogger) {
    // Holds only while nothing in this process keeps a logger. The records of the output tests are
    // written in children, so they create none here.
    ASSERT_FALSE(Logger::peek());
    Entry entry(Severity::Fatal);
    // Fatal is the highest severity used here, so it is the flag and not a filter that keeps the
    // entry from being written.
    entry.enabled = false;
    entry.write(Text("never"));
    EXPECT_FALSE(Logger::peek());
}

TEST(Logger, OneLoggerWhileHeldAndANewOneAfterwards) {
    auto first = Logger::instance();
    EXPECT_EQ(Logger::instance(), first);
    EXPECT_EQ(Logger::peek(), first);
    // The weak pointer watches without owning. That it expires on reset() shows that "first" was
    // the sole owner: instance() and peek() share the logger but nothing behind them keeps it
    // alive.
    std::weak_ptr<Logger> watch = first;
    first.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(Logger::peek());
    EXPECT_TRUE(Logger::instance());
}

} // namespace
} // namespace tavin::log
