#include "tavin/po/option.h"

#include <cstdint>
#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/program_options/parsers.hpp>
#include <gtest/gtest.h>

#include "tavin/gui/app/multimedia_framework.h"
#include "tavin/po/enum_option.h"
#include "tavin/po/options.h"

namespace tavin::po {
namespace {

namespace bpo = boost::program_options;

// Parses the arguments against the group into po::variables().
void parse_into_variables(const bpo::options_description& group, std::vector<std::string> arguments) {
    variables().clear();
    bpo::store(bpo::command_line_parser(arguments).options(group).run(), variables());
}

TEST(Option, LoadsTheStoredValueUnderItsPrefix) {
    Option<std::string> name{"name", "default", Text::format("Name.")};
    Option<std::string> other{"other", "kept", Text::format("Other.")};
    Option<boost::filesystem::path> file{"file", "", Text::format("File."), true};
    auto group = make_options_description("Layer");
    add_option(group, name, "v2-");
    add_option(group, other, "v2-");
    add_option(group, file, "v2-");
    parse_into_variables(group, {"--v2-name", "given"});

    name.load("v2-");
    EXPECT_EQ(name.value, "given");
    EXPECT_TRUE(name.is_set);
    file.load("v2-");  // no default, not given: absent
    EXPECT_FALSE(file.is_set);
    // A default counts as a stored value.
    other.load("v2-");
    EXPECT_EQ(other.value, "kept");
    EXPECT_TRUE(other.is_set);
    // Another prefix finds nothing.
    Option<std::string> unprefixed{"name", "default", Text::format("Name.")};
    unprefixed.load();
    EXPECT_EQ(unprefixed.value, "default");
    EXPECT_FALSE(unprefixed.is_set);
}

TEST(Option, StoredValueOfAnotherTypeIsABadCast) {
    auto group = make_options_description("Layer");
    add_option(group, Option<std::string>{"size", "1", Text::format("Size.")});
    parse_into_variables(group, {});
    Option<int> size{"size", 0, Text::format("Size.")};
    EXPECT_THROW(size.load(), boost::bad_any_cast);
}

TEST(Option, UnsignedAndDurationOptionsRefuseValuesTheirTypeCannotHold) {
    Option<std::uint32_t> threads{"threads", 10, Text::format("Threads.")};
    Option<std::uint64_t> bytes{"bytes", 0, Text::format("Bytes.")};
    Option<boost::posix_time::time_duration> interval{"interval", boost::posix_time::seconds(5),
                                                     Text::format("Interval.")};
    auto group = make_options_description("Layer");
    add_option(group, threads);
    add_option(group, bytes);
    add_option(group, interval);
    const struct {
        std::vector<std::string> arguments;
        bool accepted;
    } cases[] = {
        {{"--threads", "0"}, true},
        {{"--threads", "4294967295"}, true},
        {{"--threads", "-1"}, false},
        {{"--threads", "4294967296"}, false},
        {{"--threads", "+-3"}, false},
        {{"--bytes", "18446744073709551615"}, true},
        {{"--bytes", "-0"}, false},
        {{"--interval", "00:00:01.5"}, true},
        {{"--interval", "-00:00:02"}, true},  // the sign is read; whether it fits is the reader's rule
        {{"--interval", "2562047788"}, true},
        {{"--interval", "2562047789"}, false},
        {{"--interval", "5124095577"}, false},
        {{"--interval", "0:153722867280912930:0"}, false},
        {{"--interval", "00:00:05x"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
        if (!c.accepted) {
            EXPECT_THROW(parse_into_variables(group, c.arguments), bpo::invalid_option_value);
            continue;
        }
        ASSERT_NO_THROW(parse_into_variables(group, c.arguments));
        threads.load();
        bytes.load();
        interval.load();
    }
    parse_into_variables(group, {"--threads", "4294967295", "--interval", "-00:00:02"});
    threads.load();
    interval.load();
    EXPECT_EQ(threads.value, 4294967295u);
    EXPECT_EQ(interval.value, boost::posix_time::seconds(-2));
}

TEST(Option, BoolOptionsAreSwitchesStoredAsText) {
    struct Case {
        std::vector<std::string> arguments;
        bool value;
        bool warns;
    } cases[] = {
        {{}, false, false},
        {{"--flag"}, true, false},
        {{"--flag=true"}, true, false},
        {{"--flag=false"}, false, false},
        {{"--flag=yes"}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? "absent" : c.arguments.front());
        auto group = make_options_description("Switches");
        Option<bool> flag{"flag", true, Text::format("A switch.")};
        add_option(group, flag);
        parse_into_variables(group, c.arguments);
        testing::internal::CaptureStdout();  // where the logger prints without a sink
        flag.load();
        const auto out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(flag.value, c.value);
        EXPECT_EQ(flag.is_set, c.value);
        EXPECT_EQ(out.find("Unsupported value 'yes' for program option 'flag'.") != std::string::npos, c.warns) << out;
    }
}

TEST(EnumOption, HelpTextsListTheTable) {
    EXPECT_EQ(enable_option_description(Text::format("Enable discoverer service")).text,
              "Enable discoverer service:\n  on: \tOn: Enable.\n  off: \tOff: Disable.");
    EXPECT_EQ(gui::app::multimedia_framework_option_description(
                  Text::format("Multimedia framework used by the application."))
                  .text,
              "Multimedia framework used by the application.:\n  qtav: \tQtAV: \n  gstreamer: \tGStreamer: ");
}

TEST(EnumOption, ValuesAreReadAndShownByStorageKey) {
    auto group = make_options_description("Application");
    add_enum_option(group, "multimedia-framework", gui::app::Multimedia_framework::Qtav,
                    Text::format("Multimedia framework used by the application."));
    add_enable_option(group, "high_dpi_scaling", Enable_option::Off, Text::format("Enable high dpi scaling"));

    parse_into_variables(group, {"--multimedia-framework", "gstreamer"});
    EXPECT_EQ(variables()["multimedia-framework"].as<gui::app::Multimedia_framework>(),
              gui::app::Multimedia_framework::Gstreamer);
    EXPECT_EQ(variables()["high_dpi_scaling"].as<Enable_option>(), Enable_option::Off);

    try {
        parse_into_variables(group, {"--multimedia-framework", "GStreamer"});
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "tavin: Unable to convert 'GStreamer' to enum value.");
    }

    std::ostringstream help;
    help << group;
    EXPECT_NE(help.str().find("--multimedia-framework arg (=qtav)"), std::string::npos) << help.str();
    EXPECT_NE(help.str().find("--high_dpi_scaling arg (=off)"), std::string::npos) << help.str();
}

} // namespace
} // namespace tavin::po
