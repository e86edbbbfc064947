/*
 * Checks how an offered property tree is matched against a requested one and what the match leaves
 * in its record. Trees are built from path and value pairs, matched into a fresh record and read
 * back as leaves. The requested side drives the walk: its keys pick what is compared, and its list
 * order decides which pair of elements wins. A plain mismatch returns false, while incomparable
 * leaves or a requested wildcard end in an exception.
 */
#include "tavin/cntr/match_generic_tree.h"

#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include "support/tree_leaves.h"
#include "tavin/cntr/exception.h"

namespace tavin::cntr {
namespace {

using boost::property_tree::ptree;
using test::Leaves;
using test::leaves_of;
using test::make_tree;
using Paths = std::vector<Generic_match_record::Path>;

// A matching list element is taken whole from the offer, so width 1920 is recorded though it was
// not requested. From a plain object only the requested keys are copied, so extra is dropped.
// Transport passes because 1 is in {1,2}, codec because 28 is in {27,28}.
TEST(MatchGenericTree, ReproducesTheVideoFormatExample) {
    const ptree requested = make_tree({{"transport", "{1,2}"},
                                       {"data.0.formats.0.media", "2"},
                                       {"data.0.formats.0.codec", "28"}});
    const ptree offered = make_tree({{"transport", "1"},
                                     {"data.0.formats.0.media", "2"},
                                     {"data.0.formats.0.codec", "{27,28}"},
                                     {"data.0.formats.0.width", "1920"},
                                     {"extra", "x"}});
    Generic_match_record record;
    ASSERT_TRUE(match_generic_tree(offered, requested, record));

    const Leaves offered_leaves = {{"transport", "1"},
                                   {"data.0.formats.0.media", "2"},
                                   {"data.0.formats.0.codec", "{27,28}"},
                                   {"data.0.formats.0.width", "1920"}};
    EXPECT_EQ(leaves_of(record.offered_tree), offered_leaves);
    EXPECT_EQ(leaves_of(record.offered_tree_zeroed), offered_leaves);
    const Leaves requested_leaves = leaves_of(requested);
    EXPECT_EQ(leaves_of(record.requested_tree), requested_leaves);
    EXPECT_EQ(leaves_of(record.requested_tree_zeroed), requested_leaves);

    // Paths are recorded on the way out of the walk, deepest first and ending with the empty root
    // path; leaves such as transport add none.
    const Paths matched = {{"data", "0", "formats", "0"}, {"data", "0", "formats"}, {"data", "0"}, {"data"}, {}};
    EXPECT_EQ(record.offered_matched_paths, matched);
    EXPECT_EQ(record.requested_matched_paths, matched);
    EXPECT_TRUE(record.offered_path.empty());
    EXPECT_TRUE(record.requested_path.empty());
}

TEST(MatchGenericTree, PrefersTheRequestedOrderAndZeroesPositions) {
    // Only f1 matches g0; f0 matches g1: f0 wins, so g1 is taken whole.
    const ptree requested = make_tree({{"formats.0.codec", "28"}, {"formats.1.codec", "27"}});
    const ptree offered = make_tree({{"formats.0.codec", "27"}, {"formats.0.width", "640"},
                                     {"formats.1.codec", "[20,30]"}, {"formats.1.width", "1920"}});
    Generic_match_record record;
    ASSERT_TRUE(match_generic_tree(offered, requested, record));
    EXPECT_EQ(leaves_of(record.offered_tree), (Leaves{{"formats.1.codec", "[20,30]"}, {"formats.1.width", "1920"}}));
    // The zeroed tree moves the chosen element to index 0, while offered_tree keeps it at 1, its
    // position in the offer.
    EXPECT_EQ(leaves_of(record.offered_tree_zeroed),
              (Leaves{{"formats.0.codec", "[20,30]"}, {"formats.0.width", "1920"}}));
    EXPECT_EQ(leaves_of(record.requested_tree), (Leaves{{"formats.0.codec", "28"}}));
    // The failed pair (f0, g0) left nothing behind.
    EXPECT_EQ(leaves_of(record.requested_tree_zeroed), (Leaves{{"formats.0.codec", "28"}}));
    EXPECT_EQ(record.offered_matched_paths, (Paths{{"formats", "1"}, {"formats"}, {}}));
    EXPECT_EQ(record.requested_matched_paths, (Paths{{"formats", "0"}, {"formats"}, {}}));
}

// A missing key or an earlier mismatch ends the comparison before a requested wildcard can throw,
// hence false in those rows. Keys 0 and 2 leave a gap, so that node counts as an object, not a
// list. With different lengths, requested 9 fits none of 1, 2, 3, then requested 3 fits the third
// offered element.
TEST(MatchGenericTree, ComparesObjectsByTheRequestedKeys) {
    struct Case {
        const char* name;
        Leaves offered, requested;
        bool matches;
    } cases[] = {
        {"extra offered key ignored", {{"codec", "{27,28}"}, {"media", "2"}}, {{"codec", "28"}}, true},
        {"requested key missing", {{"codec", "*"}}, {{"codec", "28"}, {"pixel", "0"}}, false},
        {"wildcard never reached", {{"b", "1"}}, {{"a", "*"}}, false},
        {"stops at the first mismatch", {{"a", "2"}, {"b", "3"}}, {{"a", "1"}, {"b", "*"}}, false},
        {"list against object", {{"f.0", "1"}, {"f.2", "1"}}, {{"f.0", "1"}}, false},
        {"object against list", {{"f.0", "1"}}, {{"f.x", "1"}}, false},
        {"list of different lengths", {{"f.0", "1"}, {"f.1", "2"}, {"f.2", "3"}}, {{"f.0", "9"}, {"f.1", "3"}}, true},
        {"no list element matches", {{"f.0", "1"}}, {{"f.0", "2"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Generic_match_record record;
        EXPECT_EQ(match_generic_tree(make_tree(c.offered), make_tree(c.requested), record), c.matches);
    }
    Generic_match_record record;
    ASSERT_TRUE(match_generic_tree(make_tree({{"codec", "{27,28}"}, {"media", "2"}}), make_tree({{"codec", "28"}}), record));
    EXPECT_EQ(leaves_of(record.offered_tree), (Leaves{{"codec", "{27,28}"}}));
    EXPECT_EQ(leaves_of(record.requested_tree), (Leaves{{"codec", "28"}}));
}

// A bare value at the root has no key to be recorded under, so the match succeeds with an empty
// record.
TEST(MatchGenericTree, RootLeavesMatchWithoutRecording) {
    Generic_match_record record;
    EXPECT_TRUE(match_generic_tree(ptree("25"), ptree("25"), record));
    EXPECT_TRUE(record.offered_tree.empty());
    EXPECT_TRUE(record.requested_tree.empty());
    EXPECT_TRUE(record.offered_matched_paths.empty());
}

// Two fixed values are compared as text, so 25 and 25.0 differ, but against a range they count as
// numbers, so 25.0 lies in [25,25]. Ranges include their ends: [1,2] and [2,3] meet at 2. Sets
// need a common member: {10,9} and {9,11} share 9, {10,9} and {8,11} share none.
TEST(MatchGenericTree, ComparesLeavesByKind) {
    enum Result { agree, disagree, cannot, wildcard };
    struct Case {
        const char* requested;
        const char* offered;
        Result result;
    } cases[] = {
        {"25", "25", agree},          {"25", "25.0", disagree},    {"25.0", "[25,25]", agree},
        {"abc", "*", agree},          {"abc", "[1,2]", cannot},    {"abc", "[*]", cannot},
        {"5", "[*]", agree},          {"b", "{a,b}", agree},       {"c", "{a,b}", disagree},
        {"x", "{*}", agree},          {"[1,2]", "[2,3]", agree},   {"[1,2]", "[2.5,3]", disagree},
        {"[1,2]", "1.5", agree},      {"[1,2]", "3", disagree},    {"[1,2]", "x", cannot},
        {"[1,2]", "[*]", agree},      {"[1,2]", "*", agree},       {"[10,20]", "{10,20}", cannot},
        {"[1,2]", "{*}", cannot},     {"{10,9}", "{9,11}", agree}, {"{10,9}", "{8,11}", disagree},
        {"{a,b}", "a", agree},        {"{a,b}", "c", disagree},    {"{a,b}", "{*}", agree},
        {"{a,b}", "[1,2]", cannot},   {"{a,b}", "[*]", cannot},    {"*", "1", wildcard},
        {"[*]", "*", wildcard},       {"{*}", "{*}", wildcard},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.requested) + " against " + c.offered);
        const ptree requested = make_tree({{"a", c.requested}});
        const ptree offered = make_tree({{"a", c.offered}});
        Generic_match_record record;
        try {
            const bool matched = match_generic_tree(offered, requested, record);
            // A row that expects an exception fails here if the call returns.
            EXPECT_EQ(matched ? agree : disagree, c.result);
        } catch (const Generic_matcher_cannot_match& e) {
            EXPECT_EQ(c.result, cannot);
            EXPECT_EQ(std::string(e.what()), std::string("tavin::cntr: Generic matcher error: Cannot match '") +
                                                 c.requested + "' with '" + c.offered + "'");
        } catch (const Generic_matcher_sink_must_not_use_wildcard& e) {
            EXPECT_EQ(c.result, wildcard);
            EXPECT_EQ(std::string(e.what()),
                      std::string("tavin::cntr: Generic matcher error: Requester must not use wildcard: '") +
                          c.requested + "'");
        }
    }
}

// A child below the offered a is an error, not a mismatch, so the caller gets an exception instead
// of false.
TEST(MatchGenericTree, RefusesAnOfferedNodeWithChildrenWhereALeafIsRequested) {
    Generic_match_record record;
    EXPECT_THROW(match_generic_tree(make_tree({{"a.b", "1"}}), make_tree({{"a", "1"}}), record),
                 Generic_value_parse_error);
}

} // namespace
} // namespace tavin::cntr
