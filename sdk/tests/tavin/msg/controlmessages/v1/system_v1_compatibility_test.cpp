/*
 * Checks how System V1 plugin descriptions are brought into the component form.
 * complete_v1_component_plugin fills gaps in a plugin in place, and convert_v1_grabber_plugin
 * builds a component from a grabber, with its defaults completed in the same manner. Both wrap a
 * raw image with make_svg_icon, whose output is compared with the base64 tool and checked by
 * xmllint.
 */
#include "tavin/msg/controlmessages/v1/system_v1_compatibility.h"

#include <fstream>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "support/shell.h"
#include "support/temp_dir.h"
#include "tavin/pb/controlmessages/v1/GrabberPlugin.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::msg::controlmessages::v1 {
namespace {

namespace pbv1 = pb::controlmessages::v1;
using Definition = pbv1::PipelineComponentPropertyDefinition;

// An empty default survives only where it is a possible value: for a STRING without listed values,
// or when "" is among the valid values. Otherwise the field is cleared. For BOOLEAN, exactly
// "True" becomes "1" and "False" becomes "0"; "true" is left as it is.
TEST(SystemV1Compatibility, CompletesPropertyDefaults) {
    struct {
        const char* what;
        Definition::PipelineComponentPropertyValueType type;
        std::vector<std::string> valid;
        std::string default_value;
        // nullopt means that the default must be absent afterwards, which differs from being
        // present and empty.
        std::optional<std::string> expected;
    } cases[] = {
        {"boolean True", Definition::BOOLEAN, {}, "True", "1"},
        {"boolean False", Definition::BOOLEAN, {}, "False", "0"},
        {"boolean lower case", Definition::BOOLEAN, {}, "true", "true"},
        {"string without values", Definition::STRING, {}, "", ""},
        {"integer without values", Definition::INTEGER, {}, "", std::nullopt},
        {"values with an empty one", Definition::INTEGER, {"a", ""}, "", ""},
        {"values without an empty one", Definition::STRING, {"a", "b"}, "", std::nullopt},
        {"non-empty default stays", Definition::INTEGER, {"a", "b"}, "b", "b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pbv1::PipelineComponentPlugin plugin;
        auto& p = *plugin.add_supportedproperties();
        p.set_name("prop");
        p.set_valuetype(c.type);
        p.set_required(false);
        for (const auto& v : c.valid)
            p.add_validvalues(v);
        // Set even when the text is empty, so the field is present before the call and a cleared
        // one is the work of the completion.
        p.set_defaultvalue(c.default_value);
        complete_v1_component_plugin(plugin);
        EXPECT_EQ(p.has_defaultvalue(), c.expected.has_value());
        if (c.expected) {
            EXPECT_EQ(p.defaultvalue(), *c.expected);
        }
        // The id was not set above; completion takes it from the name.
        EXPECT_EQ(p.id(), "prop");
    }
}

TEST(SystemV1Compatibility, CompletesNamesIconAndDescription) {
    pbv1::PipelineComponentPlugin plugin;
    auto& p = *plugin.add_supportedproperties();
    p.set_name("mode");
    p.set_valuetype(Definition::STRING);
    p.set_required(true);
    p.add_validvalues("x");
    p.add_validvalues("y");
    plugin.set_image("abc");
    complete_v1_component_plugin(plugin);
    // Missing value names are copied from the values themselves, while the descriptions get one
    // empty text per value so that the lists stay equally long.
    EXPECT_EQ(std::vector<std::string>(p.validvaluenames().begin(), p.validvaluenames().end()),
              (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(std::vector<std::string>(p.validvaluedescriptions().begin(), p.validvaluedescriptions().end()),
              (std::vector<std::string>{"", ""}));
    // No default was given, and completion must not invent one, even for a required property.
    EXPECT_FALSE(p.has_defaultvalue());
    EXPECT_EQ(plugin.image(), make_svg_icon("abc"));
    EXPECT_EQ(plugin.description(), "This is a Tavin System V1 Component.");

    pbv1::PipelineComponentPlugin described;
    described.set_description("Own words.");
    complete_v1_component_plugin(described);
    EXPECT_EQ(described.description(), "Own words.");
    // Without an image no icon is made, so the field stays absent instead of becoming an empty
    // string.
    EXPECT_FALSE(described.has_image());
}

TEST(SystemV1Compatibility, ConvertsGrabberToComponent) {
    pbv1::GrabberPlugin grabber;
    grabber.set_name("cam");
    grabber.set_displayname("Camera");
    grabber.set_canreceive(false);
    auto& fps = *grabber.add_supportedproperties();
    fps.set_name("Fps");
    fps.set_valuetype(pbv1::GrabberPropertyDefinition::COMMAND);
    fps.set_required(true);
    fps.set_description("Frames per second");
    // Present but empty on a COMMAND property, which is the combination whose default has to
    // disappear in the conversion.
    fps.set_defaultvalue("");
    fps.set_category("dropped");
    auto& on = *grabber.add_supportedproperties();
    on.set_name("On");
    on.set_valuetype(pbv1::GrabberPropertyDefinition::BOOLEAN);
    on.set_required(false);
    on.set_iscollectionproperty(true);
    on.add_validvalues("True");
    on.add_validvalues("False");
    on.set_defaultvalue("True");

    pbv1::PipelineComponentPlugin plugin;
    convert_v1_grabber_plugin(grabber, plugin);
    EXPECT_EQ(plugin.name(), "cam");
    EXPECT_EQ(plugin.displayname(), "Camera");
    // The receiving flag follows canreceive, whereas a converted grabber is marked as sending.
    EXPECT_FALSE(plugin.isreceiving());
    EXPECT_TRUE(plugin.issending());
    EXPECT_FALSE(plugin.has_image());
    EXPECT_EQ(plugin.description(), "This is a Tavin System V1 Grabber.");
    // Two properties come from the grabber, and the conversion puts GrabberName in front of them,
    // so the originals move to indexes 1 and 2.
    ASSERT_EQ(plugin.supportedproperties_size(), 3);

    const auto& name = plugin.supportedproperties(0);
    EXPECT_EQ(name.name(), "GrabberName");
    EXPECT_EQ(name.id(), "GrabberName");
    EXPECT_EQ(name.valuetype(), Definition::STRING);
    EXPECT_FALSE(name.required());
    EXPECT_EQ(name.description(), "Grabber Name");
    // The default is the grabber's own name, so the component still tells which grabber it stands
    // for.
    EXPECT_EQ(name.defaultvalue(), "cam");

    const auto& first = plugin.supportedproperties(1);
    EXPECT_EQ(first.id(), "Fps");
    // The component enum spells this value COMMNAD; it is the counterpart of the grabber's
    // COMMAND.
    EXPECT_EQ(first.valuetype(), Definition::COMMNAD);
    EXPECT_TRUE(first.required());
    EXPECT_EQ(first.description(), "Frames per second");
    // The flag was never set on the source, and the conversion keeps it unset instead of writing
    // false.
    EXPECT_FALSE(first.has_iscollectionproperty());
    EXPECT_FALSE(first.has_defaultvalue()); // empty, and no value type that takes it

    const auto& second = plugin.supportedproperties(2);
    EXPECT_FALSE(second.has_description());
    EXPECT_TRUE(second.iscollectionproperty());
    EXPECT_EQ(second.validvalues_size(), 2);
    // The grabber property had no value names, so these two and the default "1" made from "True"
    // show that completion is applied to converted properties too.
    EXPECT_EQ(second.validvaluenames_size(), 2);
    EXPECT_EQ(second.defaultvalue(), "1");

    grabber.set_image("abc");
    // A fresh target is used, so nothing from the first conversion can be mistaken for a result of
    // this one.
    pbv1::PipelineComponentPlugin with_image;
    convert_v1_grabber_plugin(grabber, with_image);
    EXPECT_EQ(with_image.image(), make_svg_icon("abc"));
}

TEST(SystemV1Compatibility, IconIsWellFormedSvgAroundTheBase64Image) {
    // An empty image gives no SVG at all, not an SVG around empty data.
    EXPECT_EQ(make_svg_icon(""), "");
    // The base64 form of "abc" followed by the closing markup, so the comparison covers both the
    // encoding and the end of the document.
    const std::string tail = "YWJj\" /></svg>";
    const auto abc = make_svg_icon("abc");
    ASSERT_GE(abc.size(), tail.size());
    EXPECT_EQ(abc.substr(abc.size() - tail.size()), tail);

    test::Temp_dir dir;
    std::string image;
    // Since 37 is odd, i * 37 % 256 runs through all 256 byte values, including zero and those
    // above 127. The length of 1000 leaves one byte after 333 groups of three, so the padding is
    // exercised too.
    for (int i = 0; i < 1000; ++i)
        image.push_back(static_cast<char>(i * 37 % 256));
    const auto png = dir.path() / "image.png";
    std::ofstream(png, std::ios::binary) << image;
    const auto svg = make_svg_icon(image);
    const auto path = dir.path() / "icon.svg";
    std::ofstream(path, std::ios::binary) << svg;
    const auto lint = test::shell("xmllint --noout " + test::shell_quote(path.string()) + " 2>&1");
    EXPECT_EQ(lint.exit_code, 0) << lint.out;

    // With -w0 the tool writes a single line without a trailing newline, so its output can be
    // compared directly.
    const auto oracle = test::shell("base64 -w0 " + test::shell_quote(png.string()));
    ASSERT_EQ(oracle.exit_code, 0);
    const std::string head = "base64,";
    const auto start = svg.find(head) + head.size();
    // Cuts out the text between "base64," and the closing markup by subtracting the known length
    // of that ending.
    EXPECT_EQ(svg.substr(start, svg.size() - start - std::string("\" /></svg>").size()), oracle.out);
}

} // namespace
} // namespace tavin::msg::controlmessages::v1
