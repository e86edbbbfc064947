/*
 * Checks the common component properties from definition to reading: they are added to an owner,
 * changed through its property access and read into a Common_values record, either from the
 * properties or from a map of strings. Failed reads must leave the record's earlier instance ID in
 * place. The last test covers the makers of enum, choice and string properties, with an enum
 * without values to reach the empty-list case.
 */
#include "tavin/cmp/common_properties.h"

#include <gtest/gtest.h>

#include "property_owner_fixture.h"
#include "tavin/cmp/exception.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/cntr/exception.h"

namespace tavin::cmp {
namespace {

using test::allowed_texts;

// Adds one more property after the common ones to check that the listing keeps this order. The
// texts are compared literally, so a changed wording fails here.
TEST(CommonProperties, ListedFirstWithTheirDefaultsAndTexts) {
    test::Owner owner;
    add_common_properties(Common_values{}, owner);
    owner.add_property("threshold", make_string_property(Text("Threshold"), Text(""), "1"));
    EXPECT_EQ(owner.properties.get_property_ids(),
              (std::vector<std::string>{"instance_id", "component_start_failure_handling", "user_data", "threshold"}));

    const struct {
        const char* id;
        const char* display_name;
        const char* description;
        const char* default_value;
    } expected[] = {
        {"instance_id", "Instance ID", "The identifier of this component instance within the system.", ""},
        {"component_start_failure_handling", "Failure Handling",
         "What to do when this component instance fails to initialize or start.", "Abort_starting_pipeline"},
        {"user_data", "User Data",
         "Information about this component instance that is not used by the system.\n\nExamples are comments, tags "
         "or other metadata for externals tools.",
         ""},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.id);
        const auto property = owner.properties.get_property(e.id);
        EXPECT_EQ(property->display_name().text, e.display_name);
        EXPECT_EQ(property->description().text, e.description);
        // Even an empty default is one value: the list holds a single empty string and is not
        // itself empty.
        EXPECT_EQ(property->get_values(), Property_values{std::string(e.default_value)});
        EXPECT_EQ(property->value_type(), to_index(Property_value_type::String));
        EXPECT_FALSE(property->is_collection());
        EXPECT_TRUE(property->range().empty());
        EXPECT_TRUE(property->depends_on_ids().empty());
    }
    // Unlike the failure handling, the instance ID takes free text, so it has no allowed values.
    EXPECT_FALSE(owner.properties.get_property("instance_id")->allowed_values());

    const auto handling = owner.properties.get_property("component_start_failure_handling");
    // Asserted rather than expected, because the lines below dereference the allowed values.
    ASSERT_TRUE(handling->allowed_values());
    EXPECT_EQ(allowed_texts(*handling), (std::vector<std::string>{"Abort_starting_pipeline", "Continue_starting_pipeline"}));
    const auto& entries = handling->allowed_values()->entries();
    EXPECT_EQ(entries[0].display_name.text, "Abort");
    EXPECT_EQ(entries[0].description.text,
              "Abort setting or starting the pipeline containing the component that fails to initialize or start.");
    EXPECT_EQ(entries[1].display_name.text, "Continue");
    EXPECT_EQ(entries[1].description.text,
              "Continue setting or starting the pipeline containing the component that fails to initialize or start.");

    EXPECT_EQ(get_common_property_ids(),
              (std::unordered_set<std::string>{"instance_id", "component_start_failure_handling", "user_data"}));
    // The owner already holds these ids, so adding them again is refused instead of replacing
    // them.
    EXPECT_THROW(add_common_properties(Common_values{}, owner), cntr::Map_insertion_failure);
}

// Uses values that differ from the plain defaults in all three members, so a member lost on the
// way in or out would show.
TEST(CommonProperties, DefaultsComeFromTheRecordAndReadBack) {
    test::Owner owner;
    add_common_properties({"gate_1", Start_failure_handling::Continue_starting_pipeline, "note"}, owner);
    Common_values values;
    read_common_values(values, owner.properties);
    EXPECT_EQ(values.instance_id, "gate_1");
    EXPECT_EQ(values.start_failure_handling, Start_failure_handling::Continue_starting_pipeline);
    EXPECT_EQ(values.user_data, "note");

    auto& access = owner.properties;
    // Moves the current value away from its default, Continue_starting_pipeline, so the next read
    // shows that the current value is what counts.
    access.get_property("component_start_failure_handling")->set_value(0, std::string("Abort_starting_pipeline"));
    EXPECT_EQ(get_start_failure_handling(access), Start_failure_handling::Abort_starting_pipeline);
    // A text outside the allowed values is refused, and the read at the end of the test still
    // finds Abort_starting_pipeline.
    EXPECT_THROW(access.get_property("component_start_failure_handling")->set_value(0, std::string("Skip")),
                 Bad_property_value);

    set_instance_id(access, "gate_2");
    EXPECT_EQ(get_instance_id(access), "gate_2");
    // Reading into the already filled record replaces the earlier "gate_1" and
    // Continue_starting_pipeline.
    read_common_values(values, access);
    EXPECT_EQ(values.instance_id, "gate_2");
    EXPECT_EQ(values.start_failure_handling, Start_failure_handling::Abort_starting_pipeline);
}

TEST(CommonProperties, ReadFromAValueMap) {
    Property_id_to_value_map map;
    map.insert("instance_id", {"sync_1"});
    map.insert("component_start_failure_handling", {"Continue_starting_pipeline"});
    // A duplicate id throws and leaves the first value in place.
    EXPECT_THROW(map.insert("instance_id", {"other"}), cntr::Map_insertion_failure);
    EXPECT_EQ(map.at("instance_id"), std::vector<std::string>{"sync_1"});

    Common_values values{"old", Start_failure_handling::Abort_starting_pipeline, "old data"};
    EXPECT_THROW(read_common_values(values, map), std::out_of_range);  // no "user_data"
    // The map does hold "sync_1" for this id, so a read that fails on the missing "user_data" must
    // not have assigned it.
    EXPECT_EQ(values.instance_id, "old");

    // An id may carry two values; the read takes the first, "data".
    map.insert("user_data", {"data", "ignored"});
    read_common_values(values, map);
    EXPECT_EQ(values.instance_id, "sync_1");
    EXPECT_EQ(values.start_failure_handling, Start_failure_handling::Continue_starting_pipeline);
    EXPECT_EQ(values.user_data, "data");

    Property_id_to_value_map unknown;
    unknown.insert("instance_id", {"a"});
    // All three ids are present this time, so the failure comes from converting the unknown text,
    // and the record keeps the "sync_1" of the read before.
    unknown.insert("component_start_failure_handling", {"Skip"});
    unknown.insert("user_data", {""});
    EXPECT_THROW(read_common_values(values, unknown), Bad_enum_storage_string);
    EXPECT_EQ(values.instance_id, "sync_1");
}

// Has no enumerators, so a property made from it has nothing to offer as allowed values.
enum class Empty_choice : std::int32_t {};

} // namespace
} // namespace tavin::cmp

namespace tavin {
// A specialization must stand in a namespace enclosing the template and before the first use that
// would instantiate it, so the test namespaces are closed here and reopened for the test that
// needs it.
template <>
const Enum_info<cmp::Empty_choice>& Enum_info<cmp::Empty_choice>::instance() {
    // Default-constructed and given no entries; the function-local static builds it on first use
    // and gives every caller the same object.
    static const Enum_info<cmp::Empty_choice> info;
    return info;
}
} // namespace tavin

namespace tavin::cmp {
namespace {

TEST(PropertyMakers, ChoicesAndStrings) {
    EXPECT_THROW(make_enum_property(Text("Empty"), Text(""), Empty_choice{}), Bad_property_value_list);
    // The number 7 matches no listed value, so the default cannot be looked up; this is a
    // different exception from that of the empty enum above.
    EXPECT_THROW(make_enum_property(Text("Bad"), Text(""), static_cast<Start_failure_handling>(7)), std::out_of_range);

    Property_value_list list;
    list.add(std::string("a"), Text("A"), Text("The a."));
    list.add(std::string("b"), Text("B"), Text("The b."));
    // The default is the second entry, so a maker that simply took the first would be noticed.
    const auto choice = make_choice_property(Text("Pick"), Text("Pick one."), "b", list);
    EXPECT_EQ(choice->get_string_value(), "b");
    EXPECT_EQ(choice->allowed_values()->size(), 2u);
    EXPECT_THROW(make_choice_property(Text("Pick"), Text(""), "c", list), Bad_property_value);
    // Here "a" is not in the list either, but the empty list is reported rather than the bad
    // default.
    EXPECT_THROW(make_choice_property(Text("Pick"), Text(""), "a", Property_value_list()), Bad_property_value_list);

    const auto text = make_string_property(Text("Name"), Text("The name."), "x");
    EXPECT_EQ(text->get_string_value(), "x");
    EXPECT_EQ(text->display_name().text, "Name");
    EXPECT_FALSE(text->allowed_values());
}

} // namespace
} // namespace tavin::cmp
