/*
 * Brings System V1 plugin descriptions into the component plugin form. A grabber is first
 * converted, property by property, into a component plugin, which then goes through the same
 * completion as a V1 component. Completion appends to lists and wraps the image, so each plugin
 * must pass through it only once.
 */
#include "tavin/msg/controlmessages/v1/system_v1_compatibility.h"

#include <algorithm>

#include "tavin/pb/controlmessages/v1/GrabberPlugin.pb.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"
#include "tavin/util/base64.h"

namespace tavin::msg::controlmessages::v1 {

namespace {

namespace pbv1 = pb::controlmessages::v1;
using Definition = pbv1::PipelineComponentPropertyDefinition;

// Ends inside the open quote of the href attribute, which icon_tail closes; the base64 text has to
// follow directly.
constexpr std::string_view icon_head =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"200px\" height=\"200px\""
    " style=\"shape-rendering:geometricPrecision; text-rendering:geometricPrecision;"
    " image-rendering:optimizeQuality; fill-rule:evenodd; clip-rule:evenodd\""
    " viewBox=\"0 0 200 200\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">"
    "<image width=\"200\" height=\"200\" xlink:href=\"data:image/png;base64,";
constexpr std::string_view icon_tail = "\" /></svg>";

// Keeps the three value lists parallel: valid values "a" and "b" add the names "a" and "b" and two
// empty descriptions.
void complete_definition(Definition& definition) {
    for (const auto& value : definition.validvalues()) {
        definition.add_validvaluenames(value);
        definition.add_validvaluedescriptions();
    }
    // An empty default survives only where empty is a possible value: a STRING without valid
    // values, or a list that contains "". With the single valid value "a" it is cleared, even for
    // a STRING.
    if (definition.has_defaultvalue() && definition.defaultvalue().empty()) {
        const auto& values = definition.validvalues();
        const bool empty_allowed = values.empty()
            ? definition.valuetype() == Definition::STRING
            : std::any_of(values.begin(), values.end(), [](const std::string& v) { return v.empty(); });
        if (!empty_allowed)
            definition.clear_defaultvalue();
    }
    // Only the exact spellings "False" and "True" are rewritten; any other default, such as "1",
    // stays as it is.
    if (definition.has_defaultvalue() && definition.valuetype() == Definition::BOOLEAN) {
        if (definition.defaultvalue() == "False")
            definition.set_defaultvalue("0");
        else if (definition.defaultvalue() == "True")
            definition.set_defaultvalue("1");
    }
    definition.set_id(definition.name());
}

} // namespace

void complete_v1_component_plugin(pbv1::PipelineComponentPlugin& plugin) {
    for (auto& definition : *plugin.mutable_supportedproperties())
        complete_definition(definition);
    if (plugin.has_image())
        plugin.set_image(make_svg_icon(plugin.image()));
    // Only a fallback: converted grabbers arrive with their own description, which is kept.
    if (!plugin.has_description())
        plugin.set_description("This is a Tavin System V1 Component.");
}

void convert_v1_grabber_plugin(const pbv1::GrabberPlugin& grabber, pbv1::PipelineComponentPlugin& plugin) {
    plugin.set_name(grabber.name());
    plugin.set_displayname(grabber.displayname());
    plugin.set_isreceiving(grabber.canreceive());
    plugin.set_issending(true);
    // Copied unwrapped, because the completion at the end turns it into SVG.
    if (grabber.has_image())
        plugin.set_image(grabber.image());
    auto& name = *plugin.add_supportedproperties();
    name.set_name("GrabberName");
    name.set_valuetype(Definition::STRING);
    name.set_required(false);
    name.set_description("Grabber Name");
    // The grabber's own name becomes the default of an added property, placed ahead of those
    // copied from the grabber.
    name.set_defaultvalue(grabber.name());
    for (const auto& source : grabber.supportedproperties())
        convert_grabber_property_definition(source, *plugin.add_supportedproperties());
    plugin.set_description("This is a Tavin System V1 Grabber.");
    complete_v1_component_plugin(plugin);
}

// Optional fields are copied only when set, since completion tells an absent default from an empty
// one.
void convert_grabber_property_definition(const pbv1::GrabberPropertyDefinition& source, Definition& target) {
    target.set_name(source.name());
    // Both enumerations share the numbers 0 to 12.
    target.set_valuetype(static_cast<Definition::PipelineComponentPropertyValueType>(source.valuetype()));
    target.set_required(source.required());
    for (const auto& value : source.validvalues())
        target.add_validvalues(value);
    if (source.has_description())
        target.set_description(source.description());
    if (source.has_iscollectionproperty())
        target.set_iscollectionproperty(source.iscollectionproperty());
    if (source.has_defaultvalue())
        target.set_defaultvalue(source.defaultvalue());
}

std::string make_svg_icon(std::string_view png) {
    // Without image bytes the result is empty, not an SVG around an empty picture.
    if (png.empty())
        return {};
    std::string svg;
    // Sized in full beforehand, because the three parts are written through a plain pointer that
    // cannot grow the string; each step starts where the previous one ended.
    svg.resize(icon_head.size() + util::base64_encoded_size(png.size()) + icon_tail.size());
    char* out = std::copy(icon_head.begin(), icon_head.end(), svg.data());
    out = util::base64_encode(png, out);
    std::copy(icon_tail.begin(), icon_tail.end(), out);
    return svg;
}

} // namespace tavin::msg::controlmessages::v1
