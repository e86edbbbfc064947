/*
 * Checks how a URI text is split into parts, how its query becomes keys and values, and how the
 * helpers built on that escape, join and restrict URIs. The table of expected parts serves twice:
 * compared directly, and as extra input for the comparison with a regular expression. Text after
 * the authority that fits no port falls to the path, whereas a malformed query throws
 * Validation_exception. Query values stay escaped in query_map() and are unescaped by
 * query_value().
 */
#include "tavin/util/uri_parser.h"

#include <regex>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tavin/core/exception.h"
#include "tavin/util/resource_uri.h"

namespace tavin::util {
namespace {

// The fields stand in the order in which the table rows list them, since the rows are
// aggregate-initialized by position.
struct Expected_parts {
    std::string text, scheme, authority, host, port, path, query, fragment;
};

void expect_parts(const Uri_parser& uri, const Expected_parts& e) {
    EXPECT_EQ(uri.scheme(), e.scheme);
    EXPECT_EQ(uri.authority(), e.authority);
    EXPECT_EQ(uri.host(), e.host);
    EXPECT_EQ(uri.port(), e.port);
    EXPECT_EQ(uri.path(), e.path);
    EXPECT_EQ(uri.query(), e.query);
    EXPECT_EQ(uri.fragment(), e.fragment);
}

const Expected_parts part_cases[] = {
    // text, scheme, authority, host, port, path, query, fragment
    {"tcp://*:12345", "tcp", "*:12345", "*", "12345", "", "", ""},
    {"tavin:/pipe?name=Out", "tavin", "", "", "", "/pipe", "name=Out", ""},
    {"tcp://host:port", "tcp", "host", "host", "", ":port", "", ""},
    {"tcp://h:5/p?q=1#f", "tcp", "h:5", "h", "5", "/p", "q=1", "f"},
    {"tcp://h:12ab", "tcp", "h:12", "h", "12", "ab", "", ""},
    {"tcp://h#f\nx", "", "", "", "", "", "", ""},
    {"tcp://h#f\rx", "", "", "", "", "", "", ""},
    {"?sink=output&name=System Status", "", "", "", "", "", "sink=output&name=System Status", ""},
    {"com://ttyUSB0", "com", "ttyUSB0", "ttyUSB0", "", "", "", ""},
    {"", "", "", "", "", "", "", ""},
    {"/a/b:c", "", "", "", "", "/a/b:c", "", ""},
    {"x:", "x", "", "", "", "", "", ""},
    {":x", "", "", "", "", ":x", "", ""},
    {"//h", "", "h", "h", "", "", "", ""},
    // User information: the password ends at the last "@" after the colon,
    // the user name at the last "@" of its run.
    {"ftp://u:p@h:21/x", "ftp", "u:p@h:21", "h", "21", "/x", "", ""},
    {"ftp://u@v@h", "ftp", "u@v@h", "h", "", "", "", ""},
    {"ftp://u:p@q@h", "ftp", "u:p@q@h", "h", "", "", "", ""},
    {"ftp://a@b:c", "ftp", "a@b", "b", "", ":c", "", ""},
    {"ftp://:p@h:1", "ftp", ":p@h:1", "h", "1", "", "", ""},
    {"ftp://u:@h", "ftp", "u:@h", "h", "", "", "", ""},
    {"ftp://u:p/x@h", "ftp", "u", "u", "", ":p/x@h", "", ""},
};

TEST(UriParser, SplitsIntoParts) {
    for (const auto& c : part_cases) {
        SCOPED_TRACE(c.text);
        expect_parts(Uri_parser(c.text), c);
    }
}

// The hand-written matcher gives the sub-matches of the URI expression.
TEST(UriParser, AgreesWithTheRegularExpression) {
    // Groups are numbered by their opening parentheses: 2 is the scheme, 4 the authority, 9 the
    // host, 11 the port, 12 the path, 14 the query and 16 the fragment. Adding or removing a group
    // shifts the indices used in the assertions below.
    const std::regex expression(
        R"((([^:/?#]+):)?(//(((([^:/?#]*)\:?([^:/?#]*))@)?([^:/?#]*)(\:(\d+))?))?([^?#]*)(\?([^#]*))?(#(.*))?)",
        std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
    // The line feed is in the alphabet because "." does not match it, which makes a fragment
    // containing one fail the whole match.
    const std::string alphabet = "a:/?#@1\n";
    // Every text of up to 5 characters over a small alphabet of delimiters.
    std::vector<std::string> texts{""};
    // Each round extends just the texts of the round before, those from begin to end, so no text
    // comes twice. With 8 characters this gives 1 + 8 + 64 + 512 + 4096 + 32768 = 37449 texts.
    for (std::size_t begin = 0, length = 1; length <= 5; ++length) {
        const std::size_t end = texts.size();
        for (std::size_t i = begin; i < end; ++i)
            for (char c : alphabet) texts.push_back(texts[i] + c);
        begin = end;
    }
    for (const auto& text : part_cases) texts.push_back(text.text);
    for (const auto& text : texts) {
        std::smatch m;
        // The result is not checked: after a failed match every sub-match reads as an empty
        // string, which is what the parser must give for such a text too.
        std::regex_match(text, m, expression);
        Uri_parser uri;
        try {
            uri.assign(text);
        } catch (const Validation_exception&) {
            continue;  // malformed query; the parts are compared through the other texts
        }
        SCOPED_TRACE(text);
        ASSERT_EQ(uri.scheme(), m[2].str());
        ASSERT_EQ(uri.authority(), m[4].str());
        ASSERT_EQ(uri.host(), m[9].str());
        ASSERT_EQ(uri.port(), m[11].str());
        ASSERT_EQ(uri.path(), m[12].str());
        ASSERT_EQ(uri.query(), m[14].str());
        ASSERT_EQ(uri.fragment(), m[16].str());
    }
}

TEST(UriParser, HugeTextParsesWithoutExhaustingTheStack) {
    // Host, path and value have 4 MiB each. A matcher that recursed once per character would run
    // out of stack on any of them.
    const std::string text = "tcp://" + std::string(4 << 20, 'h') + ":1/" + std::string(4 << 20, 'p') + "?a=" +
                             std::string(4 << 20, 'v');
    Uri_parser uri(text);
    EXPECT_EQ(uri.host().size(), 4u << 20);
    EXPECT_EQ(uri.port(), "1");
    EXPECT_EQ(uri.query_value("a")->size(), 4u << 20);
}

// The key runs to the first "=", so "a=b=c" gives "b=c" for "a", and "k&j=v" has the key "k&j". Of
// two equal keys the first one wins.
TEST(UriParser, SplitsTheQuery) {
    struct Case {
        std::string query;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"sink=output&name=System Status", {{"name", "System Status"}, {"sink", "output"}}},
        {"a=", {{"a", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"a=1&a=2", {{"a", "1"}}},
        {"x=50%25", {{"x", "50%25"}}},
        {"k&j=v", {{"k&j", "v"}}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(Uri_parser("?" + c.query).query_map(), c.expected);
    }
    // query_value() takes the key unescaped and compares it with the unescaped one in the text:
    // "a=b" finds "a%3Db". A missing key gives nullopt, which differs from a key with an empty
    // value.
    EXPECT_EQ(Uri_parser("?x=50%25").query_value("x"), "50%");
    EXPECT_EQ(Uri_parser("?a%3Db=c%26d").query_value("a=b"), "c&d");
    EXPECT_EQ(Uri_parser("?x=1").query_value("y"), std::nullopt);
}

TEST(UriParser, RejectsMalformedQueries) {
    // Besides missing "=" signs and empty keys, escape codes count as malformed if they are cut
    // short, in lower case ("%3d") or stand for a character that needs no escaping ("%41"). The
    // message quotes the whole query, not the part at fault.
    for (const std::string query : {"a", "=b", "a=b&", "a=%41", "a=%3d", "a=b%2", "a=1&=2", "%zz=1"}) {
        SCOPED_TRACE(query);
        try {
            Uri_parser uri("?" + query);
            ADD_FAILURE() << "accepted";
        } catch (const Validation_exception& e) {
            EXPECT_EQ(std::string(e.what()), "tavin::util: Invalid uri-query '" + query + "'.");
        }
    }
}

TEST(UriParser, FailedAssignLeavesTheParserUnchanged) {
    Uri_parser uri("tcp://h:1?a=b");
    // Scheme, host and port of this text are fine and only the query is bad, so a parser that
    // stored parts as it found them would be left with "udp" here.
    EXPECT_THROW(uri.assign("udp://x:2?bad"), Validation_exception);
    EXPECT_EQ(uri.text(), "tcp://h:1?a=b");
    EXPECT_EQ(uri.host(), "h");
    EXPECT_EQ(uri.query_map(), (std::map<std::string, std::string>{{"a", "b"}}));
    // A successful assign replaces everything: the old key "a" must not outlive a text without a
    // query.
    uri.assign("udp://x:2");
    EXPECT_EQ(uri.scheme(), "udp");
    EXPECT_TRUE(uri.query_map().empty());
}

TEST(UriParser, StreamsOneWord) {
    std::istringstream in("tcp://*:5556 rest");
    Uri_parser uri;
    in >> uri;
    // Extraction stops at the space, so the port does not take in " rest".
    EXPECT_EQ(uri.port(), "5556");
    std::ostringstream out;
    out << uri;
    EXPECT_EQ(out.str(), "tcp://*:5556");
}

// Escaping touches "#", "%", "&" and "=" and leaves the space alone. Unescaping is strict: "%41"
// is well-formed hexadecimal for "A" but is refused, as is a code with a lower-case digit.
TEST(UriEscaping, RoundTripsAndRejectsUnknownCodes) {
    EXPECT_EQ(escape_uri_component("a=b&c"), "a%3Db%26c");
    EXPECT_EQ(escape_uri_component("#%&= x"), "%23%25%26%3D x");
    EXPECT_EQ(unescape_uri_component("a%3Db%26c"), "a=b&c");
    EXPECT_EQ(unescape_uri_component("%23%25"), "#%");
    for (const std::string bad : {"100%", "%2", "%3d", "%41"}) {
        SCOPED_TRACE(bad);
        try {
            unescape_uri_component(bad);
            ADD_FAILURE() << "accepted";
        } catch (const Validation_exception& e) {
            EXPECT_EQ(std::string(e.what()), "tavin::util: Invalid escaped string '" + bad + "'.");
        }
    }
}

// The port may be given as a number or as text.
TEST(MakeUri, JoinsSchemeHostAndPort) {
    EXPECT_EQ(make_uri("tcp", "*", 5556u), "tcp://*:5556");
    EXPECT_EQ(make_uri("tcp", "localhost", "12345"), "tcp://localhost:12345");
}

TEST(ResourceUri, AcceptsBareQueriesAndTheProductForms) {
    const auto uri = parse_resource_uri("?sink=output&name=System Status");
    EXPECT_EQ(uri.query_value("name"), "System Status");
    EXPECT_EQ(parse_resource_uri("tavin:/pipe?name=Out").path(), "/pipe");
    EXPECT_EQ(parse_resource_uri("tavin:/source?decoder=a&grabber=b&playback=c&streams=d").query_map().size(), 4u);
}

// The query is parsed before its keys are judged, so "?name" fails as a query although "name" is
// an allowed key. A valid first key does not end the search, and a refused key is quoted as
// written, still escaped: "zoom%3D".
TEST(ResourceUri, RejectsSchemePathAndKeyWithTheirMessages) {
    struct Case {
        std::string text, what;
    } cases[] = {
        {"udp:/pipe", "tavin::util: Invalid uri-scheme 'udp'."},
        {"tavin:/location", "tavin::util: Invalid uri-path '/location'."},
        {"?size=1", "tavin::util: Invalid uri-key 'size'."},
        {"?name=a&zoom%3D=2", "tavin::util: Invalid uri-key 'zoom%3D'."},
        {"?name", "tavin::util: Invalid uri-query 'name'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_resource_uri(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const Validation_exception& e) {
            EXPECT_EQ(std::string(e.what()), c.what);
        }
    }
}

} // namespace
} // namespace tavin::util
