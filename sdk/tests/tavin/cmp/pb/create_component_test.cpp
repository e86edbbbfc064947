/*
 * Checks how a pipeline definition becomes a component: the class name selects what is created,
 * and the property values are then applied as storage strings. Failures show in different ways: an
 * unknown class gives null, a value that cannot be applied throws, and a property without a value
 * only leaves a warning. A definition with a device id and a discoverer id is treated more
 * strictly, and its properties are checked before a plug-in is looked for.
 */
#include "tavin/cmp/pb/create_component.h"

#include <gtest/gtest.h>

#include "glue_component_fixture.h"
#include "support/log_capture.h"
#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/pb/invalid_pipeline_component_definition.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/cntr/exception.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {
namespace {

namespace wire = ::tavin::pb::controlmessages::v1;
using test::GlueTest;
using tavin::test::Log_capture;

// A key with an empty value list still becomes a property, so tests can tell a property without
// values from one that is absent. A key listed twice becomes two properties, which the test for
// duplicates needs. Values are stored as strings only; tests for blobs change the result
// afterwards.
wire::PipelineComponentDefinition definition(const std::string& type, const std::string& name,
                                             std::vector<std::pair<std::string, std::vector<std::string>>> properties = {}) {
    wire::PipelineComponentDefinition result;
    result.set_componenttype(type);
    result.set_id(1);
    result.set_name(name);
    for (const auto& [key, values] : properties) {
        auto& property = *result.add_properties();
        property.set_key(key);
        for (const auto& value : values) property.add_values()->set_stringvalue(value);
    }
    return result;
}

// Relies on severities comparing in rising order. The threshold keeps lower records, such as debug
// lines, out of the exact lists and counts that the tests expect.
std::vector<Log_capture::Record> records_at_least(const Log_capture& capture, log::Severity severity) {
    std::vector<Log_capture::Record> found;
    for (const auto& record : capture.records())
        if (record.severity >= severity) found.push_back(record);
    return found;
}

TEST_F(GlueTest, CreatesByExactClassNameAndWarnsForPropertiesWithoutValues) {
    // The class has to be registered before it can be created by name. The capture starts after
    // this, so it holds only what creation logs.
    manager->register_built_in_component(Selector_component::component_info(),
                                         [] { return std::make_shared<Selector_component>(); });
    Log_capture capture;
    const auto component = create_component(definition("tavin::cmp::Selector_component", "gate1"));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(get_instance_id(component->get_property_access()), "gate1");
    // Creation stops short of initializing, so that step is left to the caller.
    EXPECT_EQ(component->get_state(), Component_state::Uninitialized);
    using R = Log_capture::Record;
    // The whole list is compared, so the order of the warnings counts too. The instance id is not
    // among them, because it comes from the name in the definition.
    EXPECT_EQ(records_at_least(capture, log::Severity::Info),
              (std::vector<R>{
                  {log::Severity::Warning,
                   "No value found in pipeline for property 'component_start_failure_handling' of component 'gate1'."},
                  {log::Severity::Warning, "No value found in pipeline for property 'user_data' of component 'gate1'."},
                  {log::Severity::Warning,
                   "No value found in pipeline for property 'message_key' of component 'gate1'."}}));

    // Names match byte for byte only.
    EXPECT_EQ(create_component(definition("tavin::cmp::selector_component", "x")), nullptr);
    // A single trailing space is enough to miss the class, and a miss returns null instead of
    // throwing.
    EXPECT_EQ(create_component(definition("tavin::cmp::Selector_component ", "x")), nullptr);
}

TEST_F(GlueTest, AppliesValuesAsStorageStrings) {
    // Several values of one property are separate list entries, as with "ids". A comma inside one
    // value does not split it, so "1,2" stays one string.
    const auto component = create_component(definition("tavin::cmp::test::Glue_component", "g1",
                                                        {{"enabled", {"0"}},
                                                         {"stream_index", {"1,2"}},
                                                         {"ids", {"7", "12"}},
                                                         {"user_data", {}},  // no values: skipped
                                                         {"component_start_failure_handling",
                                                          {"Continue_starting_pipeline"}},
                                                         {"mode", {"c"}},
                                                         {"password", {"s3cret"}}}));
    ASSERT_NE(component, nullptr);
    const auto& properties = component->get_property_access();
    EXPECT_FALSE(properties.get_property("enabled")->get_bool_value());
    EXPECT_EQ(properties.get_property("stream_index")->get_string_value(), "1,2");
    // 7 is within the range and stays as it is, while 12 is above the maximum of 10 and becomes 10
    // without an error.
    EXPECT_EQ(properties.get_property("ids")->get_values(),
              (Property_values{Property_value(std::int32_t(7)), Property_value(std::int32_t(10))}));  // clamped
    EXPECT_EQ(properties.get_property("mode")->get_string_value(), "c");
    EXPECT_EQ(get_start_failure_handling(properties), Start_failure_handling::Continue_starting_pipeline);
}

TEST_F(GlueTest, RefusesValuesThatCannotBeApplied) {
    struct Case {
        const char* name;
        std::string key;
        std::vector<std::string> values;
        // Left empty where only the prefix of the logged text is to be checked.
        std::string error;  // the text after "...of component 'g1': "
    };
    // A Boolean is stored as a digit, as the "0" in the test above shows, so the word "true" is
    // refused. "stream_index" holds a single value and cannot take two.
    const Case cases[] = {
        {"boolean words", "enabled", {"true"}, "tavin::cmp: \"true\" is not a valid representation of a Boolean property value."},
        {"two values on a single property", "stream_index", {"1", "2"}, "tavin::cmp: Wrong property type."},
        {"not an allowed value", "mode", {"d"}, "tavin::cmp: Property value is not valid."},
        {"unknown key", "nope", {"1"}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, since exactly one error is expected below.
        Log_capture capture;
        // The exception carries a fixed text that names neither the property nor the component.
        // The logged error is where both can be found.
        EXPECT_THROW(create_component(definition("tavin::cmp::test::Glue_component", "g1", {{c.key, c.values}})),
                     Invalid_pipeline_component_definition);
        const auto errors = records_at_least(capture, log::Severity::Error);
        ASSERT_EQ(errors.size(), 1u);
        const std::string prefix = "Error setting value of property '" + c.key + "' of component 'g1': ";
        EXPECT_EQ(errors[0].text.substr(0, prefix.size()), prefix);
        if (!c.error.empty()) {
            EXPECT_EQ(errors[0].text.substr(prefix.size()), c.error);
        }
    }
    // An unknown key without values is ignored.
    EXPECT_NE(create_component(definition("tavin::cmp::test::Glue_component", "g1", {{"nope", {}}})), nullptr);

    // A blob value is not a storage string.
    auto with_blob = definition("tavin::cmp::test::Glue_component", "g1", {{"stream_index", {"1"}}});
    with_blob.mutable_properties(0)->mutable_values(0)->mutable_blobvalue()->set_bytes("x");
    EXPECT_THROW(create_component(with_blob), Invalid_pipeline_component_definition);
    EXPECT_EQ(Invalid_pipeline_component_definition().what(),
              std::string("tavin::cmp::pb: Invalid tavin::pb::controlmessages::v1::PipelineComponentDefinition."));
}

TEST_F(GlueTest, DiscoveredComponentDefinitionsAreCheckedBeforeThePluginIsAsked) {
    // Setting both ids is what marks a definition as one for a discovered component; the rest is
    // built as for any other definition.
    const auto discovered = [](std::vector<std::pair<std::string, std::vector<std::string>>> properties) {
        auto result = definition("tavin::cmp::test::Glue_component", "cam1", std::move(properties));
        result.set_deviceid("dev");
        result.set_discovererid("disc");
        return result;
    };
    // A property without values is skipped in an ordinary definition but refused here.
    EXPECT_THROW(create_component(discovered({{"mode", {}}})), Invalid_pipeline_component_definition);
    EXPECT_THROW(create_component(discovered({{"mode", {"a"}}, {"mode", {"b"}}})), cntr::Map_insertion_failure);
    // Fails in the same way as the duplicate key above, because the name in the definition already
    // supplies the instance id.
    EXPECT_THROW(create_component(discovered({{"instance_id", {"x"}}})), cntr::Map_insertion_failure);
    auto with_blob = discovered({{"mode", {"a"}}});
    with_blob.mutable_properties(0)->mutable_values(0)->mutable_blobvalue()->set_bytes("x");
    EXPECT_THROW(create_component(with_blob), Invalid_pipeline_component_definition);
    // Valid, but no plug-in made the class discoverable; built-ins are not asked.
    testing::internal::CaptureStdout();
    // The different exception type shows that the definition passed the checks and that the search
    // for the plug-in failed. Standard output is captured around the call because the component id
    // is printed there.
    EXPECT_THROW(create_component(discovered({{"mode", {"a"}}})), std::out_of_range);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("component_id: tavin::cmp::test::Glue_component"),
              std::string::npos);
}

} // namespace
} // namespace tavin::cmp::pb
