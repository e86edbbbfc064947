/*
 * Checks that each key becomes a string value in the given order, and that an empty list or a
 * repeated key throws.
 */
#include "tavin/cmp/msg/named_choice_value_list.h"

#include <gtest/gtest.h>

#include "tavin/cmp/exception.h"

namespace tavin::cmp::msg {
namespace {

TEST(NamedChoiceValueList, NamesEachValueAndRefusesEmptyOrRepeatedLists) {
    const auto list = make_named_choice_value_list({{"oldest", Text("Delete the oldest first.")},
                                                    {"largest", Text("Delete the largest first.")}});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.entries()[0].value, Property_value(std::string("oldest")));
    // The one text given for a choice serves as both its display name and its description.
    EXPECT_EQ(list.entries()[0].display_name.text, "Delete the oldest first.");
    EXPECT_EQ(list.entries()[0].description.text, "Delete the oldest first.");
    EXPECT_EQ(list.entries()[1].value, Property_value(std::string("largest")));
    EXPECT_THROW(make_named_choice_value_list({}), Bad_property_value_list);
    // The differing texts do not help: the key alone decides.
    EXPECT_THROW(make_named_choice_value_list({{"a", Text("A")}, {"a", Text("B")}}), Bad_property_value_list);
}

} // namespace
} // namespace tavin::cmp::msg
