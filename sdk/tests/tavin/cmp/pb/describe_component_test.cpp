/*
 * Checks the message that describes a component class to the wire side: its names, pipes, keywords
 * and property definitions. describe_component fills a message owned by the caller from a
 * component instance, so the advertised defaults are the values that instance holds at the time.
 * describe_component_info works from the class information alone and can be run again on the same
 * message. Values, limits and steps are written as strings.
 */
#include "tavin/cmp/pb/describe_component.h"

#include <gtest/gtest.h>

#include "glue_component_fixture.h"
#include "tavin/cmp/selector_component.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::cmp::pb {
namespace {

namespace wire = ::tavin::pb::controlmessages::v1;
using Definition = wire::PipelineComponentPropertyDefinition;

// Returns a reference into the plugin, so it is valid only while the plugin lives and its property
// list is unchanged. An unknown id throws, which ends the test instead of handing back a null to
// check.
const Definition& find(const wire::PipelineComponentPlugin& plugin, const std::string& id) {
    for (const auto& definition : plugin.supportedproperties())
        if (definition.id() == id) return definition;
    throw std::out_of_range(id);
}

TEST(DescribeComponent, DescribesPipesKeywordsAndEveryPropertyButTheInstanceId) {
    test::Glue_component component;
    wire::PipelineComponentPlugin plugin;
    describe_component(component, plugin);
    ASSERT_TRUE(plugin.IsInitialized());
    EXPECT_EQ(plugin.name(), "tavin::cmp::test::Glue_component");
    EXPECT_EQ(plugin.displayname(), "Glue");
    // The two flags agree with the pipes checked below: one input pipe makes it receiving, and no
    // output pipe means it is not sending.
    EXPECT_TRUE(plugin.isreceiving());
    EXPECT_FALSE(plugin.issending());
    EXPECT_EQ(plugin.image(), "<svg/>");
    ASSERT_EQ(plugin.keywords_size(), 1);
    EXPECT_EQ(plugin.keywords(0).id(), "control");
    EXPECT_EQ(plugin.keywords(0).name(), "Control");
    ASSERT_EQ(plugin.inputpipes_size(), 1);
    EXPECT_EQ(plugin.inputpipes(0).id(), "input");
    ASSERT_EQ(plugin.inputpipes(0).typeset().types_size(), 1);
    EXPECT_EQ(plugin.inputpipes(0).typeset().types(0).id(), "any");
    EXPECT_EQ(plugin.outputpipes_size(), 0);

    std::vector<std::string> ids;
    for (const auto& definition : plugin.supportedproperties()) {
        ids.push_back(definition.id());
        EXPECT_TRUE(definition.required());
    }
    // The order is compared as well. The instance id is left out of the list, since it belongs to
    // one instance and not to the class.
    EXPECT_EQ(ids, (std::vector<std::string>{"component_start_failure_handling", "user_data", "enabled", "mode",
                                             "password", "stream_index", "ids"}));

    const auto& enabled = find(plugin, "enabled");
    EXPECT_EQ(enabled.valuetype(), Definition::BOOLEAN);
    // True is written as "1", the same digit form that create_component reads back.
    EXPECT_EQ(enabled.defaultvalue(), "1");
    EXPECT_EQ(enabled.name(), "Enabled");
    EXPECT_EQ(enabled.description(), "On or off.");
    EXPECT_FALSE(enabled.iscollectionproperty());

    const auto& mode = find(plugin, "mode");
    // Values, names and descriptions are parallel lists joined by index: index 2 is "c", "C" and
    // "Third."
    EXPECT_EQ(std::vector<std::string>(mode.validvalues().begin(), mode.validvalues().end()),
              (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(std::vector<std::string>(mode.validvaluenames().begin(), mode.validvaluenames().end()),
              (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(mode.validvaluedescriptions(2), "Third.");
    EXPECT_EQ(mode.defaultvalue(), "b");
    ASSERT_EQ(mode.dependentonids_size(), 1);
    EXPECT_EQ(mode.dependentonids(0), "enabled");

    const auto& ids_definition = find(plugin, "ids");
    EXPECT_TRUE(ids_definition.iscollectionproperty());
    EXPECT_EQ(ids_definition.valuetype(), Definition::INTEGER);
    EXPECT_EQ(ids_definition.minimumvalue(), "0");
    // This is the maximum to which create_component clamps, turning an id of 12 into 10.
    EXPECT_EQ(ids_definition.maximumvalue(), "10");
    EXPECT_EQ(ids_definition.valuestep(), "1");
    EXPECT_EQ(ids_definition.defaultvalue(), "1");

    // A secret's value never leaves the system.
    const auto& password = find(plugin, "password");
    EXPECT_EQ(password.valuetype(), Definition::SECRET);
    // The field is absent altogether, so a reader can tell a withheld value from one that was
    // given.
    EXPECT_FALSE(password.has_defaultvalue());
    // Strings are stored unescaped in the serialized bytes, so this one search would find the
    // value in whichever field it had slipped into.
    EXPECT_EQ(plugin.SerializeAsString().find("hunter2"), std::string::npos);

    const auto& failure = find(plugin, "component_start_failure_handling");
    EXPECT_EQ(failure.defaultvalue(), "Abort_starting_pipeline");
    EXPECT_EQ(failure.validvalues_size(), 2);
}

TEST(DescribeComponent, AdvertisesTheCurrentValueOfAChangedInstance) {
    Selector_component component;
    // Changed before the description is made, so the definition must show "b" as the default and
    // not the value the class starts with.
    component.get_property_access().get_property("message_key")->set_value(0, std::string("b"));
    wire::PipelineComponentPlugin plugin;
    describe_component(component, plugin);
    EXPECT_EQ(find(plugin, "message_key").defaultvalue(), "b");
    EXPECT_EQ(find(plugin, "message_key").valuetype(), Definition::STRING);
    // Described again, the lists are replaced, not appended to.
    describe_component_info(component.get_component_info(), plugin);
    EXPECT_EQ(plugin.inputpipes_size(), 1);
    EXPECT_EQ(plugin.keywords_size(), 1);
}

TEST(DescribeComponent, WireValueTypes) {
    // Indexes 0 to 10 have an assigned wire type. 11 and -1 lie just outside on either side and
    // fall back to STRING instead of failing.
    const std::pair<int, int> cases[] = {
        {0, Definition::BOOLEAN},  {1, Definition::INTEGER},  {2, Definition::UNSIGNED_INTEGER},
        {3, Definition::DOUBLE},   {4, Definition::STRING},   {5, Definition::FILE},
        {6, Definition::DIRECTORY}, {7, Definition::SENSORCONFIGURATION}, {8, Definition::KVPLIST},
        {9, Definition::FILESIZE}, {10, Definition::SECRET},  {11, Definition::STRING},
        {-1, Definition::STRING},
    };
    for (const auto& [index, wire_type] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(to_wire_value_type(index), wire_type);
    }
}

} // namespace
} // namespace tavin::cmp::pb
