/*
 * Pins the severity table and the two places that read from it: stream input and output, and the
 * help text of a command-line option. The numeric order, the storage keys and the display texts
 * are all checked literally, so a reworded or reordered row fails here first.
 */
#include "tavin/log/severity.h"

#include <sstream>

#include <gtest/gtest.h>

#include "tavin/po/enum_option.h"

namespace tavin::log {
namespace {

TEST(Severity, TableRows) {
    const auto& info = Enum_info<Severity>::instance();
    struct {
        Severity value;
        const char* key;
        const char* display;
        const char* description;
    } rows[] = {
        {Severity::Debug, "Debug", "Debug", "Sporadic normal events."},
        {Severity::Info, "Info", "Information", "Interesting events."},
        {Severity::Warning, "Warning", "Warning", "Unusual events."},
        {Severity::Error, "Error", "Error", "Error events."},
        {Severity::Fatal, "Fatal", "Fatal", "Errors from which cannot be recovered."},
    };
    // Rows must stay in ascending order: the counter demands 0 for Debug up to 4 for Fatal,
    // without gaps.
    int expected_value = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(static_cast<int>(row.value), expected_value++);
        EXPECT_EQ(info.from_storage_string(row.key), row.value);
        EXPECT_EQ(info.display_name(row.value).text, row.display);
        EXPECT_EQ(info.description(row.value).text, row.description);
    }
}

TEST(Severity, StreamsStorageKeysCaseSensitively) {
    std::ostringstream out;
    out << Severity::Info;
    EXPECT_EQ(out.str(), "Info");

    std::istringstream in("Warning");
    Severity value = Severity::Debug;
    in >> value;
    EXPECT_EQ(value, Severity::Warning);
    // Only the exact storage key is read: a change of case, the display name "Information" and the
    // number 2 of Warning all throw.
    for (const char* word : {"info", "Information", "WARNING", "2"}) {
        SCOPED_TRACE(word);
        // A fresh stream for each word keeps the state left by one failed read out of the next.
        std::istringstream bad(word);
        EXPECT_THROW(bad >> value, Bad_enum_storage_string);
    }
}

TEST(Severity, OptionHelpText) {
    const auto help = [](const Text& description) { return po::enum_option_description<Severity>(description); };
    // The caption gets a colon, then each severity adds a line with its storage key, a tab, its
    // display name and its description.
    EXPECT_EQ(help(Text::format("Log to stdout. Specify the minimum severity of messages to log")).text,
              "Log to stdout. Specify the minimum severity of messages to log:"
              "\n  Debug: \tDebug: Sporadic normal events."
              "\n  Info: \tInformation: Interesting events."
              "\n  Warning: \tWarning: Unusual events."
              "\n  Error: \tError: Error events."
              "\n  Fatal: \tFatal: Errors from which cannot be recovered.");
    // Every step is a formatted text, so the help text is cut at 999 characters.
    EXPECT_EQ(help(Text(std::string(990, 'x'))).text.size(), 999u);
}

} // namespace
} // namespace tavin::log
