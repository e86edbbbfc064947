/*
 * Runs command lines through Boost.Program_options with option types that wrap a value together
 * with a validator. The text is first read as the wrapped type and then judged by the validator,
 * whose message becomes the parsing error. The helper parse() turns each outcome into a string,
 * empty on success, so the tests compare plain texts. Text that cannot be read completely gets the
 * library's own error instead.
 */
#include "tavin/util/valid_wrapper.h"

#include <sstream>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include "tavin/util/time_duration_validators.h"
#include "tavin/util/uri_parser.h"

namespace tavin::util {
namespace {

namespace bpo = boost::program_options;
using boost::posix_time::time_duration;
using Nonnegative = Valid_wrapper<time_duration, Nonnegative_time_duration_validator>;
using Positive = Valid_wrapper<time_duration, Positive_time_duration_validator>;

// An address rule of the kind the transports declare: a port is required.
struct Port_validator {
    bool is_valid(const Uri_parser& uri) const { return !uri.port().empty(); }
    // Returns a reference, so the text has to outlive the call; the static local is built once, on
    // first use.
    static const Text& message() {
        static const Text text = Text::format("Port cannot be empty.");
        return text;
    }
};
using Address = Valid_wrapper<Uri_parser, Port_validator>;

// Built anew for each call. Only "wait" has a default, so the other two are absent from the
// variables unless given.
bpo::options_description options() {
    bpo::options_description description("Test", 80, 40);
    description.add_options()
        ("wait", bpo::value<Nonnegative>()->default_value(Nonnegative(boost::posix_time::seconds(5))), "Wait.")
        ("period", bpo::value<Positive>(), "Period.")
        ("address", bpo::value<Address>(), "Address.");
    return description;
}

// The parsed variables, or the text of the error that ended parsing.
std::string parse(std::vector<std::string> arguments, bpo::variables_map& variables) {
    try {
        // Values are converted and validated inside store(), so a broken rule surfaces as an
        // exception here, before any test reads the variables.
        bpo::store(bpo::command_line_parser(arguments).options(options()).run(), variables);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(ValidWrapper, AcceptsValuesThatKeepTheRule) {
    bpo::variables_map variables;
    // Zero is allowed for "wait" but would be refused for "period". The fraction ".250" means 250
    // milliseconds.
    ASSERT_EQ(parse({"--wait", "00:00:00", "--period", "00:00:00.250", "--address", "tcp://*:5556"}, variables), "");
    EXPECT_EQ(variables["wait"].as<Nonnegative>().value, time_duration(0, 0, 0));
    EXPECT_EQ(variables["period"].as<Positive>().value, boost::posix_time::milliseconds(250));
    EXPECT_EQ(variables["address"].as<Address>().value.host(), "*");
}

TEST(ValidWrapper, BrokenRulesFailParsingWithTheValidatorsMessage) {
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--wait", "-00:00:01"}, "tavin::util: The duration must not be negative."},
        {{"--period", "00:00:00"}, "tavin::util: The duration must be strictly positive."},
        {{"--period", "-01:00:00"}, "tavin::util: The duration must be strictly positive."},
        {{"--address", "tcp://host"}, "tavin::util: Port cannot be empty."},
        // Beyond the duration type's range: refused, not wrapped.
        {{"--period", "2562047789"}, "tavin::util: The duration must be strictly positive."},
        {{"--period", "5124095577"}, "tavin::util: The duration must be strictly positive."},
        {{"--wait", "2562047789:00:00"}, "tavin::util: The duration must not be negative."},
        {{"--wait", "-9223372036854:00:00"}, "tavin::util: The duration must not be negative."},
        {{"--wait", "00:00:99999999999999999999"}, "tavin::util: The duration must not be negative."},
    };
    // The second "period" case is the telling one: with Boost's default of 64-bit microsecond
    // ticks, 5124095577 hours are 18446744077200000000 ticks. Wrapped at 2^64 they would leave
    // 3490448384, about 58 minutes, a positive duration that would pass the rule.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments[1]);
        bpo::variables_map variables;
        EXPECT_EQ(parse(c.arguments, variables), c.error);
    }
}

TEST(ValidWrapper, TextNotReadCompletelyIsAnInvalidValue) {
    for (const std::string text : {"00:00:05x", "00:00:05 1"}) {
        SCOPED_TRACE(text);
        bpo::variables_map variables;
        // Both texts start with a valid duration, so a reader that stopped after it would accept
        // them. Only a fragment of the library's message is compared, to leave its exact wording
        // open.
        const auto error = parse({"--period", text}, variables);
        EXPECT_NE(error.find("is invalid"), std::string::npos) << error;
    }
}

TEST(ValidWrapper, HelpShowsTheWrappedDefault) {
    std::ostringstream help;
    // The default is printed through the wrapper's stream output, which has to show the bare
    // duration: 5 seconds as "00:00:05".
    help << options();
    EXPECT_NE(help.str().find("--wait arg (=00:00:05)"), std::string::npos) << help.str();
}

} // namespace
} // namespace tavin::util
