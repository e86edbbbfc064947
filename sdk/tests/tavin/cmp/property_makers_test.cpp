/*
 * Checks the functions that build ready-made properties and value lists. One table pairs each
 * built property with the type, values and collection flag it must report, and a single loop runs
 * the same expectations over every row. The second test builds a list from plain texts and then
 * uses it as the allowed values of a choice property.
 */
#include "tavin/cmp/property_makers.h"

#include <gtest/gtest.h>

namespace tavin::cmp {
namespace {

TEST(PropertyMakers, PlainMakersHoldTheirDefaultAsTheOneValueOfItsType) {
    struct Case {
        const char* name;
        std::shared_ptr<Property> property;
        Property_value_type type;
        Property_values values;
        bool collection;
    };
    // The numbers are picked to show a wrong conversion: 4000000000 does not fit a signed 32-bit
    // integer, and -3 does not fit an unsigned one. The two directory rows differ only in content,
    // so an empty list must still report its type and count as a collection.
    const Case cases[] = {
        {"bool", make_bool_property(Text("B"), Text("b"), true), Property_value_type::Bool, {true}, false},
        {"int", make_int_property(Text("I"), Text("i"), -3), Property_value_type::Int, {std::int32_t{-3}}, false},
        {"unsigned", make_unsigned_property(Text("U"), Text("u"), 4000000000u), Property_value_type::Unsigned_int,
         {std::uint32_t{4000000000u}}, false},
        {"double", make_double_property(Text("D"), Text("d"), 0.25), Property_value_type::Double, {0.25}, false},
        {"shared bool", make_shared_bool_property(Text("B"), Text("b"), false), Property_value_type::Bool, {false},
         false},
        {"shared unsigned", make_shared_unsigned_property(Text("U"), Text("u"), 7), Property_value_type::Unsigned_int,
         {std::uint32_t{7}}, false},
        {"shared double", make_shared_double_property(Text("D"), Text("d"), -1.5), Property_value_type::Double,
         {-1.5}, false},
        {"file size", make_shared_file_size_property(Text("F"), Text("f"), File_size(1u << 30)),
         Property_value_type::File_size, {File_size(1u << 30)}, false},
        {"directories", make_shared_directory_path_list_property(Text("P"), Text("p"),
                                                                 {Directory_path("/"), Directory_path("/tmp")}),
         Property_value_type::Directory_path, {Directory_path("/"), Directory_path("/tmp")}, true},
        {"no directories", make_shared_directory_path_list_property(Text("P"), Text("p"), {}),
         Property_value_type::Directory_path, {}, true},
        {"key values", make_key_value_list_property(Text("K"), Text("k"), {{"n", "k", "v"}}),
         Property_value_type::Key_value, {Key_value{"n", "k", "v"}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // value_type() gives an index, not the enumerator, so the expected type goes through
        // to_index() first.
        EXPECT_EQ(c.property->value_type(), to_index(c.type));
        EXPECT_EQ(c.property->get_values(), c.values);
        EXPECT_EQ(c.property->is_collection(), c.collection);
        // These makers take no list, bounds or dependencies, so the property must report none of
        // them.
        EXPECT_FALSE(c.property->allowed_values());
        EXPECT_FALSE(c.property->range().minimum() || c.property->range().maximum() || c.property->range().step());
        EXPECT_TRUE(c.property->depends_on_ids().empty());
    }
    // The value type holds for later values of an empty collection too.
    auto directories = make_shared_directory_path_list_property(Text("P"), Text("p"), {});
    // A collection with no values has nothing to infer a type from, so the refusal of plain text
    // shows that the type was fixed at construction. The text "/" would name a directory, yet it
    // is not converted.
    EXPECT_THROW(directories->set_values({std::string("/")}), Bad_property_value);
    directories->set_values({Directory_path("/srv")});
    EXPECT_EQ(directories->get_values(), (Property_values{Directory_path("/srv")}));
}

TEST(PropertyMakers, ValueListFromTextsKeepsOrderAndNamesEachValueByItself) {
    const auto list = make_property_value_list({"base_type_safe", "sensor", "empty"});
    ASSERT_EQ(list.size(), 3u);
    const char* expected[] = {"base_type_safe", "sensor", "empty"};
    for (std::size_t i = 0; i < 3; ++i) {
        // Wrapping the expected text in std::string compares contents as a text value; a bare
        // character pointer would not state which alternative is meant.
        EXPECT_EQ(list.entries()[i].value, Property_value(std::string(expected[i])));
        EXPECT_EQ(list.entries()[i].display_name.text, expected[i]);
        EXPECT_EQ(list.entries()[i].description.text, expected[i]);
    }
    // A list needs at least one entry and no repeats, so both calls fail while the list is being
    // built, before a property is involved.
    EXPECT_THROW(make_property_value_list({}), Bad_property_value_list);
    EXPECT_THROW(make_property_value_list({"a", "a"}), Bad_property_value_list);

    // A choice refuses a default outside its list.
    EXPECT_THROW(make_property(Text("T"), Text("t"), "other", list), Bad_property_value);
    EXPECT_EQ(make_property(Text("T"), Text("t"), "sensor", list)->get_string_value(), "sensor");
}

} // namespace
} // namespace tavin::cmp
