/*
 * Turns one pipeline component definition into a configured component along one of two paths. For
 * a discovered component the values are first checked and gathered as texts, and then handed to
 * the component manager together with the type. Otherwise the component is made first, and each
 * Property is then converted to the value type of the property it names.
 */
#include "tavin/cmp/pb/create_component.h"

#include <exception>
#include <set>

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/component_manager.h"
#include "tavin/cmp/pb/invalid_pipeline_component_definition.h"
#include "tavin/cmp/pb/property_values.h"
#include "tavin/cmp/property_id_to_value_map.h"
#include "tavin/log/entry.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {

namespace {

namespace wire = ::tavin::pb::controlmessages::v1;

std::shared_ptr<Component> create_discovered(const wire::PipelineComponentDefinition& definition) {
    Property_id_to_value_map values;
    values.insert(instance_id_property_id(), {definition.name()});
    for (const auto& property : definition.properties()) {
        if (property.values().empty()) throw Invalid_pipeline_component_definition();
        std::vector<std::string> texts;
        for (const auto& value : property.values()) {
            // The presence of StringValue counts, not its length: an empty text is accepted, while
            // a value with both fields set is refused.
            if (!value.has_stringvalue() || value.has_blobvalue()) throw Invalid_pipeline_component_definition();
            texts.push_back(value.stringvalue());
        }
        values.insert(property.key(), std::move(texts));
    }
    const auto manager = check_pointer(Component_manager::get_instance());
    return manager->create_discovered_component(definition.componenttype(), values);
}

std::shared_ptr<Component> create_registered(const wire::PipelineComponentDefinition& definition) {
    const auto manager = check_pointer(Component_manager::get_instance());
    const auto& type = definition.componenttype();
    auto component = manager->create_component([&type](const Component_info& info) { return info.class_name() == type; });
    if (!component) return nullptr;

    auto& properties = component->get_property_access();
    // Ids that received a value, kept for the warnings at the end. With properties a and b and a
    // pipeline that gives values for a alone, b is the one reported.
    std::set<std::string> set_ids;
    set_instance_id(properties, definition.name());
    set_ids.insert(instance_id_property_id());
    for (const auto& message : definition.properties()) {
        if (message.values().empty()) continue;
        // The lookup of the Key is inside the try block too, so an unknown Key ends like an
        // unreadable value. The cause goes to the log, since the exception thrown from here
        // carries a fixed text.
        try {
            apply_property_values(message, *properties.get_property(message.key()));
        } catch (const std::exception& exception) {
            log::Entry(log::Severity::Error)
                .write(format(Text::format("Error setting value of property '%s' of component '%s': %s"),
                              message.key(), definition.name(), exception.what()));
            throw Invalid_pipeline_component_definition();
        }
        set_ids.insert(message.key());
    }
    for (const auto& id : properties.get_property_ids())
        if (!set_ids.count(id))
            log::Entry(log::Severity::Warning)
                .write(format(Text::format("No value found in pipeline for property '%s' of component '%s'."), id,
                              definition.name()));
    return component;
}

} // namespace

std::shared_ptr<Component> create_component(const wire::PipelineComponentDefinition& definition) {
    // Both ids must be present; a definition with just one of them takes the registered path.
    if (definition.has_deviceid() && definition.has_discovererid()) return create_discovered(definition);
    return create_registered(definition);
}

} // namespace tavin::cmp::pb
