/*
 * Checks the helpers that write, read and print a description tree, a Boost property tree whose
 * values are text. Writers store one value bare and several as a braced list, and readers accept
 * both forms. Most checks flatten a tree into path and value pairs, so a leaf too many fails as
 * surely as a missing one. The last test hands the printed JSON to jq, which must be installed.
 */
#include "tavin/tsf/data_description_tree.h"

#include <cstdio>
#include <fstream>
#include <string>

#include <boost/lexical_cast.hpp>
#include <boost/property_tree/exceptions.hpp>
#include <boost/property_tree/json_parser/error.hpp>
#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "support/tree_leaves.h"
#include "tavin/cntr/exception.h"

namespace tavin::tsf {
namespace {

using test::Leaves;
using test::leaves_of;
using test::make_tree;

TEST(DataDescriptionTree, WritesListsOfOneOrMoreValues) {
    Description_tree tree;
    put_transport({0}, tree);
    EXPECT_EQ(leaves_of(tree), (Leaves{{"transport", "0"}}));
    // Writing again replaces the old value, and the list comes out in ascending order whatever
    // order it was given in.
    put_transport({2, 1}, tree);
    EXPECT_EQ(leaves_of(tree), (Leaves{{"transport", "{1,2}"}}));

    Description_tree empty;
    // An empty list creates no node at all, not even an empty "{}".
    put_transport({}, empty);
    put_text_list("coordinates.geographic", {}, empty);
    EXPECT_TRUE(empty.empty());

    Description_tree lists;
    put_int_list("a", {-3, 10}, lists);
    put_text_list("coordinates.geographic", {"nmea", "rpy", "xyz"}, lists);
    put_text_list("one", {"xyz"}, lists);
    EXPECT_EQ(leaves_of(lists), (Leaves{{"a", "{-3,10}"}, {"coordinates.geographic", "{nmea,rpy,xyz}"}, {"one", "xyz"}}));
}

TEST(DataDescriptionTree, WritesAVideoDescriptionInOrder) {
    Description_tree node;
    // An absent optional leaves its key out, here the pixel format.
    put_video_description(25.0, 2, 28, std::nullopt, 1920, 1080, node);
    EXPECT_EQ(leaves_of(node),
              (Leaves{{"framerate", "25"}, {"media", "2"}, {"codec", "28"}, {"width", "1920"}, {"height", "1080"}}));

    Description_tree ntsc;
    // Zero is a real pixel format and is written, unlike an absent one. 29.97 has no exact binary
    // form; 17 significant digits are enough to read back the same double.
    put_video_description(29.97, 2, 28, 0, std::nullopt, 480, ntsc);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.17g", 29.97);
    EXPECT_EQ(std::string(expected), "29.969999999999999");
    EXPECT_EQ(leaves_of(ntsc), (Leaves{{"framerate", expected}, {"media", "2"}, {"codec", "28"}, {"pixel", "0"}, {"height", "480"}}));
}

TEST(DataDescriptionTree, PutsPartsAndReplacesAFormat) {
    Description_tree tree;
    // The value comes first and the part's index second, so this stores 3 under data.0.
    put_data_index(3, 0, tree);
    put_number_of_streams(2, 0, tree);
    put_format(0, 0, 25.0, 2, 28, 0, 640, 480, tree);
    // The second format at the same place removes the first one entirely. Overwriting key by key
    // would leave the old framerate, pixel, width and height behind.
    put_format(0, 0, std::nullopt, 3, 86018, std::nullopt, std::nullopt, std::nullopt, tree);
    // Here the order is reversed: the sensor's index comes first and the unit second.
    put_sensor_unit(1, 2, tree);
    EXPECT_EQ(leaves_of(tree), (Leaves{{"data.0.data_index", "3"},
                                       {"data.0.number-of-streams", "2"},
                                       {"data.0.formats.0.media", "3"},
                                       {"data.0.formats.0.codec", "86018"},
                                       {"sensors.1.unit", "2"}}));
    EXPECT_EQ(formats_path(4), "data.4.formats");
    EXPECT_EQ(format_path(4, 1), "data.4.formats.1");
}

TEST(DataDescriptionTree, ReadsFormatNumbers) {
    // The blanks around 640 are there on purpose: reading a number ignores them.
    const Description_tree format =
        make_tree({{"width", " 640 "}, {"height", "480"}, {"framerate", "29.969999999999999"}, {"codec", "28"}});
    EXPECT_EQ(get_width(format), 640);
    EXPECT_EQ(get_height(format), 480);
    EXPECT_DOUBLE_EQ(*get_framerate(format), 29.97);
    EXPECT_EQ(get_codec(format), 28);
    // A missing key gives an empty optional, whereas text that does not convert throws, as below.
    EXPECT_FALSE(get_pixel_format(format).has_value());

    try {
        // The whole text must convert; reading does not stop at 640 and drop the rest.
        get_width(make_tree({{"width", "640px"}}));
        ADD_FAILURE() << "accepted";
    } catch (const boost::property_tree::ptree_bad_data& e) {
        EXPECT_EQ(std::string(e.what()), "conversion of data to type \"int\" failed");
    }
    try {
        get_framerate(make_tree({{"framerate", "fast"}}));
        ADD_FAILURE() << "accepted";
    } catch (const boost::property_tree::ptree_bad_data& e) {
        EXPECT_EQ(std::string(e.what()), "conversion of data to type \"double\" failed");
    }
}

TEST(DataDescriptionTree, ReadsTransportsAndSelectedStreams) {
    using Ints = std::set<std::int32_t>;
    using Texts = std::set<std::string>;
    // A missing transport and the wildcard both give the empty set, so a caller cannot tell them
    // apart.
    EXPECT_EQ(get_transports(Description_tree()), Ints{});
    EXPECT_EQ(get_transports(make_tree({{"transport", "*"}})), Ints{});
    EXPECT_EQ(get_transports(make_tree({{"transport", "{2,1,2}"}})), (Ints{1, 2}));
    // Two stages can fail. "{1,x}" is a well-formed list with an element that is no number, while
    // "[1]" is already rejected as a list.
    EXPECT_THROW(get_transports(make_tree({{"transport", "{1,x}"}})), boost::bad_lexical_cast);
    EXPECT_THROW(get_transports(make_tree({{"transport", "[1]"}})), cntr::Generic_value_parse_error);

    EXPECT_EQ(get_selected_streams(make_tree({{"selected-streams", "{0,2}"}})), (Texts{"0", "2"}));
    EXPECT_EQ(get_selected_streams(make_tree({{"selected-streams", "3"}})), Texts{"3"});
    // The bracket form is no error here: it selects nothing, although get_transports throws for
    // it.
    EXPECT_EQ(get_selected_streams(make_tree({{"selected-streams", "[0,2]"}})), Texts{});
}

TEST(DataDescriptionTree, PrintsJsonThatJqAccepts) {
    Description_tree tree;
    put_transport({0}, tree);
    put_format(0, 0, 25.0, 2, 28, 0, 1920, 1080, tree);
    const std::string json = to_json_text(tree);
    ASSERT_FALSE(json.empty());
    EXPECT_EQ(json.back(), '\n');

    test::Temp_dir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // jq opens it.
    std::ofstream(dir / "tree.json") << json;
    // The indices are quoted because the tree prints "0" as an object key, not as an array
    // position. The values are strings too, so + joins them.
    const auto result = test::shell("jq -r '.data[\"0\"].formats[\"0\"].width + \"/\" + .transport' " +
                                    test::shell_quote((dir / "tree.json").string()));
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, "1920/0\n");

    // A JSON object has no place for text at the root of the tree, so printing throws.
    EXPECT_THROW(to_json_text(Description_tree("root text")), boost::property_tree::json_parser::json_parser_error);
}

} // namespace
} // namespace tavin::tsf
