/*
 * Checks how Stream_desequencer_component picks an output pipe: the first stream index of the
 * first data item is looked up in the comma-separated "stream_index" list, and its position,
 * counted from 1, names the pipe. A text that is not in the list drops the message without an
 * error, while a match past the eighth position makes process() fail.
 */
#include "tavin/cmp/msg/stream_desequencer_component.h"

#include <gtest/gtest.h>

#include "built_in_component_fixture.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {
namespace {

using test::Component_runner;

// A message whose first data item carries the stream indices.
Message_ptr of_stream(std::vector<std::string> indices) {
    auto base_type = std::make_shared<Base_type>();
    auto* data = base_type->add_data();
    // An empty vector leaves the first data item without an index, while the second item still has
    // one.
    for (auto& index : indices) data->add_streamindices(std::move(index));
    base_type->add_data()->add_streamindices("1");  // a second item never counts
    return make_base_type_safe_message(base_type);
}

TEST(StreamDesequencerComponent, RoutesByTheFirstStreamIndex) {
    struct Case {
        const char* name;
        std::optional<std::string> list;  // nullopt: the default
        std::vector<std::string> indices;
        std::optional<std::string> pipe;  // nullopt: dropped
        bool fails = false;
    };
    // The lookup compares texts, not numbers, so "03" does not match "3". In "1,,2" the empty text
    // takes a position of its own, which puts "2" third and sends it to output_3. In "a,b,a" the
    // earlier of the two equal texts decides, giving output_1.
    const std::vector<Case> cases{
        {"default list", std::nullopt, {"3"}, "output_3"},
        {"no stream 9", std::nullopt, {"9"}, std::nullopt},
        {"03 is not 3", std::nullopt, {"03"}, std::nullopt},
        {"the first match wins", "a,b,a", {"a"}, "output_1"},
        {"empty text in the list", "1,,2", {""}, "output_2"},
        {"after the empty text", "1,,2", {"2"}, "output_3"},
        {"blanks stay part of a text", " 1,2", {"1"}, std::nullopt},
        {"only the first index counts", std::nullopt, {"2", "1"}, "output_2"},
        {"no index in the first item", std::nullopt, {}, std::nullopt},
        {"eighth text", "a,b,c,d,e,f,g,h,i,j", {"h"}, "output_8"},
        {"ninth text fails", "a,b,c,d,e,f,g,h,i,j", {"i"}, std::nullopt, true},
        {"tenth text fails", "a,b,c,d,e,f,g,h,i,j", {"j"}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Component_runner runner(std::make_shared<Stream_desequencer_component>(), "ds");
        if (c.list) runner.set("stream_index", *c.list);
        ASSERT_TRUE(runner.initialize() && runner.start());
        const auto message = of_stream(c.indices);
        // A dropped message still counts as processed, so false is expected for the failing cases
        // alone.
        EXPECT_EQ(runner.component().process("input", message, "src"), !c.fails);
        const auto outputs = runner.outputs();
        if (c.fails) {
            EXPECT_TRUE(test::sent_messages(runner).empty());
            continue;
        }
        if (!c.pipe) {
            EXPECT_TRUE(outputs.empty());
            continue;
        }
        ASSERT_EQ(outputs.size(), 1u);
        EXPECT_EQ(outputs[0].pipe, *c.pipe);
        // Compares pointers: the message is passed on as it is, not copied.
        EXPECT_EQ(outputs[0].message, message);
    }
}

TEST(StreamDesequencerComponent, AMessageWithoutDataIsDropped) {
    Component_runner runner(std::make_shared<Stream_desequencer_component>(), "ds");
    ASSERT_TRUE(runner.initialize() && runner.start());
    // With no data item there is no index to look up, which is treated like an unknown index:
    // success and no output.
    EXPECT_TRUE(runner.component().process("input", make_base_type_safe_message(std::make_shared<Base_type>()), "src"));
    EXPECT_TRUE(runner.outputs().empty());
    EXPECT_EQ(runner.component().get_property_access().get_property("stream_index")->get_string_value(),
              "1,2,3,4,5,6,7,8");
}

} // namespace
} // namespace tavin::cmp::msg
