/*
 * Checks the command line options for two service addresses, from parsing to the typed read. Most
 * cases build a fresh option group, parse arguments into a values map and then compare either the
 * addresses read from it or the error text. The help case also looks into the program-wide
 * options, which these tests never fill themselves.
 */
#include "tavin/lyr/msg/sys/service_addresses.h"

#include <sstream>
#include <string>
#include <vector>

#include <boost/program_options.hpp>
#include <gtest/gtest.h>

#include "tavin/po/options.h"

namespace tavin::lyr::msg::sys {
namespace {

namespace bpo = boost::program_options;

bpo::options_description both_options() {
    auto group = po::make_options_description("Addresses");
    add_discoverer_service_options(group);
    add_ser_net_url_option(group);
    return group;
}

// The error text that ended parsing, or "" with the values stored.
std::string parse(const std::vector<std::string>& arguments, bpo::variables_map& values) {
    // The parsed result keeps a pointer to its option description. The temporary from
    // both_options() lives until the end of the full statement, so parsing and storing have to
    // stay in one expression.
    try {
        bpo::store(bpo::command_line_parser(arguments).options(both_options()).run(), values);
        bpo::notify(values);
        return "";
    } catch (const std::exception& e) {
        return e.what();
    }
}

TEST(ServiceAddresses, DefaultsAndGivenValuesAreReadAsText) {
    EXPECT_EQ(default_discoverer_url(), "tcp://*:5556");
    EXPECT_EQ(default_ser_net_url(), "tcp://*:12345");
    // Equal addresses show that both calls return a reference to one lasting object, not to a new
    // string.
    EXPECT_EQ(&default_ser_net_url(), &default_ser_net_url());

    bpo::variables_map defaults;
    ASSERT_EQ(parse({}, defaults), "");
    EXPECT_EQ(read_discoverer_url(defaults), "tcp://*:5556");
    EXPECT_EQ(read_ser_net_url(defaults), "tcp://*:12345");

    bpo::variables_map given;
    ASSERT_EQ(parse({"--v2-ser-net-url", "tcp://127.0.0.1:4000", "--discoverer-url=tcp://*:4002"}, given), "");
    EXPECT_EQ(read_ser_net_url(given), "tcp://127.0.0.1:4000");
    EXPECT_EQ(read_discoverer_url(given), "tcp://*:4002");

    // The default comes from parsing, not from the reader: a map that was never filled gives no
    // value, whereas parsing an empty command line gives port 12345.
    EXPECT_EQ(read_ser_net_url(bpo::variables_map()), std::nullopt);
}

// The expected texts are fragments. Address errors quote the rejected value, while the last three
// rows cover a repeated option, a missing argument and text after the address.
TEST(ServiceAddresses, BadValuesStopParsing) {
    struct {
        std::vector<std::string> arguments;
        std::string error;
    } cases[] = {
        {{"--discoverer-url", "tcp://localhost"}, "Port cannot be empty \"tcp://localhost\"."},
        {{"--v2-ser-net-url", "tcp://*:12345/x"}, "Path, query and fragment must be empty \"tcp://*:12345/x\"."},
        {{"--v2-ser-net-url", ":1"}, "Scheme cannot be empty \":1\"."},
        {{"--discoverer-url", "tcp://*:1", "--discoverer-url", "tcp://*:2"}, "more than once"},
        {{"--discoverer-url"}, "required argument"},
        {{"--discoverer-url", "tcp://*:1 tail"}, "invalid"},
    };
    for (const auto& c : cases) {
        // The row with a missing argument has just one element, so the second is read only after
        // the size check.
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        bpo::variables_map values;
        const auto error = parse(c.arguments, values);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(ServiceAddresses, HelpShowsTheDefaultsAndTheDiscovererGroupIsRegisteredAtStart) {
    std::ostringstream help;
    help << both_options();
    EXPECT_NE(help.str().find("--discoverer-url arg (=tcp://*:5556)"), std::string::npos) << help.str();
    EXPECT_NE(help.str().find("--v2-ser-net-url arg (=tcp://*:12345)"), std::string::npos);
    EXPECT_NE(help.str().find("[zmq-repl]."), std::string::npos);

    // Passing false asks for an exact name, so an abbreviation cannot satisfy the lookup.
    const auto* registered = po::options().find_nothrow(discoverer_url_option, false);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->description(), "The address for the discoverer service.");
    std::ostringstream groups;
    groups << po::options();
    EXPECT_NE(groups.str().find("Discoverer service:"), std::string::npos);
}

// The port counts by its value: "00" is zero too, while "10" merely ends in one. An address
// without a port, or an empty one, does not ask for any port.
TEST(ServiceAddresses, OnlyPortZeroAsksForAnyPort) {
    struct {
        const char* url;
        bool any;
    } cases[] = {
        {"tcp://127.0.0.1:0", true}, {"tcp://*:00", true},       {"tcp://*:12345", false},
        {"tcp://*:10", false},       {"tcp://127.0.0.1", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(asks_for_any_port(c.url), c.any) << c.url;
}

} // namespace
} // namespace tavin::lyr::msg::sys
