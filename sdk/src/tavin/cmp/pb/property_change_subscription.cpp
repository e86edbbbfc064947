/*
 * Connects to the change signals of each subscribed component's properties and carries a change
 * into the pipeline definition. A receiver holds the record weakly together with the instance id
 * and property id, and on_change uses these to find the component, the property and the matching
 * definitions. The record's own lock guards its members and is released before the pipeline's lock
 * is taken.
 */
#include "tavin/cmp/pb/property_change_subscription.h"

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/component.h"
#include "tavin/cmp/pb/pipeline_in_force.h"
#include "tavin/cmp/pb/property_values.h"
#include "tavin/cmp/property.h"
#include "tavin/cntr/exception.h"
#include "tavin/pb/controlmessages/v1/Pipeline.pb.h"

namespace tavin::cmp::pb {

Property_change_subscription::~Property_change_subscription() = default;

void Property_change_subscription::set_pipeline(const std::shared_ptr<Pipeline_in_force>& pipeline) {
    std::lock_guard lock(mutex_);
    pipeline_ = pipeline;
}

void Property_change_subscription::subscribe(const std::shared_ptr<Component>& component) {
    check_pointer(component);
    auto& properties = component->get_property_access();
    const auto instance_id = get_instance_id(properties);
    std::lock_guard lock(mutex_);
    // The entry stays after its component is gone, so an instance id can be used once per record.
    if (!components_.try_emplace(instance_id, component).second) throw cntr::Map_insertion_failure();
    // The weak pointer keeps the property's signal from prolonging the record's life. It needs a
    // record owned by a shared_ptr; otherwise it is empty and changes are ignored.
    const std::weak_ptr<Property_change_subscription> self = weak_from_this();
    for (const auto& property_id : properties.get_property_ids()) {
        auto connection = properties.get_property(property_id)->connect([self, instance_id, property_id](const auto&) {
            if (const auto record = self.lock()) record->on_change(instance_id, property_id);
        });
        connections_.emplace_back(std::move(connection));
    }
}

void Property_change_subscription::on_change(const std::string& instance_id, const std::string& property_id) {
    std::shared_ptr<Component> component;
    std::shared_ptr<Pipeline_in_force> pipeline;
    {
        std::lock_guard lock(mutex_);
        const auto found = components_.find(instance_id);
        if (found == components_.end()) return;
        // Strong references are taken under the lock, so component and pipeline stay alive for the
        // rewrite after it is released.
        component = found->second.lock();
        pipeline = pipeline_.lock();
    }
    if (!component || !pipeline) return;
    const auto property = std::const_pointer_cast<const Component>(component)->get_property_access().find_property(property_id);
    if (!property) return;
    pipeline->access([&](::tavin::pb::controlmessages::v1::Pipeline& definition) {
        // Asking for the mutable settings would create them where they are absent, so their
        // presence is tested first.
        if (!definition.has_recordingsettings()) return;
        for (auto& component_definition : *definition.mutable_recordingsettings()->mutable_pipelinecomponents()) {
            if (component_definition.name() != instance_id) continue;
            for (auto& message : *component_definition.mutable_properties())
                if (message.key() == property_id) {
                    write_property_values(*property, message);
                    // The first Property with the key is rewritten, and the search goes on with
                    // the next component definition.
                    break;
                }
        }
    });
}

void subscribe_property_changes(const std::shared_ptr<Property_change_subscription>& record,
                                const std::shared_ptr<Component>& component) {
    check_pointer(record)->subscribe(component);
}

} // namespace tavin::cmp::pb
