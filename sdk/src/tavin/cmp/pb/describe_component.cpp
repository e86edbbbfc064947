/*
 * Translates component descriptions and properties into the protobuf messages shown to clients. A
 * description of a component instance first fills the type-level fields from its Component_info
 * and then walks the instance's properties, writing one definition for each. Property values,
 * allowed values and range limits all travel as storage strings, and the value type tells the
 * client how to read them.
 */
#include "tavin/cmp/pb/describe_component.h"

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/storage_string.h"
#include "tavin/pb/controlmessages/v1/PipelineComponentPlugin.pb.h"

namespace tavin::cmp::pb {

namespace {

namespace wire = ::tavin::pb::controlmessages::v1;
using Wire_type = wire::PipelineComponentPropertyDefinition;

bool is_secret(int value_type_index) noexcept { return value_type_index == to_index(Property_value_type::Secret); }

// Clearing first makes a repeated call replace the pipes, not add to them. The order of the
// messages is that of the pipe map.
void describe_pipes(const Component_info::Pipe_map& pipes,
                    google::protobuf::RepeatedPtrField<wire::ComponentPipe>& messages) {
    messages.Clear();
    for (const auto& [id, pipe] : pipes) {
        auto& message = *messages.Add();
        message.set_id(id);
        auto& types = *message.mutable_typeset();
        for (const auto& type_id : pipe.message_types.type_ids()) types.add_types()->set_id(type_id);
        message.set_name(pipe.display_name.text);
        message.set_description(pipe.description.text);
    }
}

} // namespace

// The case numbers are the indices of the property value types, so both must change together. For
// example, 8 gives KVPLIST, while 11 or -1 gives STRING; a new value type without a case here
// would reach clients as STRING.
int to_wire_value_type(int value_type_index) noexcept {
    switch (value_type_index) {
    case 0: return Wire_type::BOOLEAN;
    case 1: return Wire_type::INTEGER;
    case 2: return Wire_type::UNSIGNED_INTEGER;
    case 3: return Wire_type::DOUBLE;
    case 4: return Wire_type::STRING;
    case 5: return Wire_type::FILE;
    case 6: return Wire_type::DIRECTORY;
    case 7: return Wire_type::SENSORCONFIGURATION;
    case 8: return Wire_type::KVPLIST;
    case 9: return Wire_type::FILESIZE;
    case 10: return Wire_type::SECRET;
    default: return Wire_type::STRING;
    }
}

// Receiving and sending are derived from the pipes: a component with two input pipes and no output
// pipe is receiving but not sending.
void describe_component_info(const Component_info& info, wire::PipelineComponentPlugin& plugin) {
    plugin.set_name(info.class_name());
    plugin.set_displayname(info.display_name().text);
    plugin.set_isreceiving(!info.input_pipes().empty());
    plugin.set_issending(!info.output_pipes().empty());
    plugin.set_image(info.icon());
    plugin.set_description(info.description().text);
    plugin.clear_keywords();
    for (const auto& keyword : info.keywords()) {
        auto& message = *plugin.add_keywords();
        message.set_id(keyword.id);
        message.set_name(keyword.display_name.text);
    }
    describe_pipes(info.input_pipes(), *plugin.mutable_inputpipes());
    describe_pipes(info.output_pipes(), *plugin.mutable_outputpipes());
}

// Property definitions are appended to the list the message already has, whereas keywords and
// pipes are replaced.
void describe_component(const Component& component, wire::PipelineComponentPlugin& plugin) {
    describe_component_info(component.get_component_info(), plugin);
    const auto& properties = component.get_property_access();
    for (const auto& id : properties.get_property_ids()) {
        if (id == instance_id_property_id()) continue;
        to_property_definition(id, *properties.get_property(id), *plugin.add_supportedproperties());
    }
}

void to_property_definition(const std::string& id, const Property& property,
                            wire::PipelineComponentPropertyDefinition& definition) {
    const bool secret = is_secret(property.value_type());
    definition.set_name(property.display_name().text);
    definition.set_valuetype(static_cast<Wire_type::PipelineComponentPropertyValueType>(
        to_wire_value_type(property.value_type())));
    definition.set_required(true);
    // The three lists run in parallel: position i in each belongs to the same allowed value, so an
    // entry must add to all three, even when a text is empty. For a secret they are left out, as
    // the allowed values would narrow down its value.
    if (const auto& allowed = property.allowed_values(); allowed && !secret) {
        for (const auto& entry : *allowed) {
            definition.add_validvalues(to_storage_string(entry.value));
            definition.add_validvaluenames(entry.display_name.text);
            definition.add_validvaluedescriptions(entry.description.text);
        }
    }
    definition.set_description(property.description().text);
    definition.set_iscollectionproperty(property.is_collection());
    // Clients see the current first value as the default; a secret stays
    // with the system.
    if (!secret) {
        // A collection holding a and b gives a as its default; an empty one leaves DefaultValue
        // unset, which differs from a default that is an empty text.
        const auto values = property.get_values();
        if (!values.empty()) definition.set_defaultvalue(to_storage_string(values.front()));
    }
    definition.set_id(id);
    const auto& range = property.range();
    // Each limit is optional on its own, so a range with just a minimum sets that field and leaves
    // the other two unset.
    if (range.minimum()) definition.set_minimumvalue(to_storage_string(*range.minimum()));
    if (range.maximum()) definition.set_maximumvalue(to_storage_string(*range.maximum()));
    if (range.step()) definition.set_valuestep(to_storage_string(*range.step()));
    for (const auto& depends_on : property.depends_on_ids()) definition.add_dependentonids(depends_on);
}

} // namespace tavin::cmp::pb
