#pragma once
// Brings the component descriptions of a first-generation system into the
// form of the second generation: valid-value names, property ids, an SVG
// icon and a description, and its grabbers as component plug-ins.
//
// All functions are pure over their arguments. Thread-safe for distinct
// messages.

#include <string>
#include <string_view>

namespace tavin::pb::controlmessages::v1 {
class GrabberPlugin;
class GrabberPropertyDefinition;
class PipelineComponentPlugin;
class PipelineComponentPropertyDefinition;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// Completes the plug-in in place: per property the valid-value names and
// empty descriptions, an empty default dropped where no valid value could
// take it, boolean defaults "False"/"True" as "0"/"1", the id from the name;
// the image turned into an SVG icon; a description when it has none.
void complete_v1_component_plugin(pb::controlmessages::v1::PipelineComponentPlugin& plugin);

// Fills `plugin` (new, already appended by the caller) from the grabber:
// a leading "GrabberName" property defaulting to the grabber's name, the
// grabber's properties, the grabber description; then completes it.
void convert_v1_grabber_plugin(const pb::controlmessages::v1::GrabberPlugin& grabber,
                               pb::controlmessages::v1::PipelineComponentPlugin& plugin);

// Copies name, value type (by number), required flag and valid values, and
// description, collection flag and default only where the source has them.
void convert_grabber_property_definition(const pb::controlmessages::v1::GrabberPropertyDefinition& source,
                                         pb::controlmessages::v1::PipelineComponentPropertyDefinition& target);

// A 200 x 200 SVG document showing the PNG image; empty for an empty image.
std::string make_svg_icon(std::string_view png);

} // namespace tavin::msg::controlmessages::v1
