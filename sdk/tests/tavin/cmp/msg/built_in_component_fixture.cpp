/*
 * Drives one component without an engine and collects what it sends. The constructor connects a
 * recording callback to the output pipes; a test then sets properties, initializes and starts the
 * component, and reads the collected outputs. The free functions build PTZ input and pick data out
 * of recorded messages.
 */
#include "built_in_component_fixture.h"

#include "tavin/cmp/common_properties.h"
#include "tavin/cmp/error_message.h"
#include "tavin/cmp/initialization_context.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property.h"
#include "tavin/core/exception.h"
#include "tavin/core/reader_safe.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"

namespace tavin::cmp::msg::test {

Component_runner::Component_runner(std::shared_ptr<Component> component, const std::string& instance_id)
    : component_(std::move(component)) {
    set_instance_id(component_->get_property_access(), instance_id);
    // Goes through the pipes once, so a pipe that appears later would not be recorded.
    for (const auto& [id, pipe] : component_->get_component_info().output_pipes()) {
        // A named copy, because the callback needs its own id after this loop is over.
        const std::string pipe_id = id;
        connections_.emplace_back(
            component_->connect_output_pipe(pipe_id, [this, pipe_id](const Message_ptr& message, const std::string&) {
                outputs_.put({pipe_id, message, std::chrono::steady_clock::now()});
            }));
    }
}

// Stops the component while the collector its callbacks write to still exists, as members are
// destroyed after this body.
Component_runner::~Component_runner() { component_->stop(); }

Component_runner& Component_runner::set(const std::string& property_id, Property_values values) {
    component_->get_property_access().get_property(property_id)->set_values(std::move(values));
    return *this;
}

bool Component_runner::initialize() { return component_->initialize(Initialization_context()); }
bool Component_runner::start() { return component_->start(); }
bool Component_runner::stop() { return component_->stop(); }

std::vector<Message_ptr> sent_messages(Component_runner& runner) {
    std::vector<Message_ptr> messages;
    for (const auto& output : runner.outputs())
        if (!dynamic_cast<const Error_message*>(output.message.get())) messages.push_back(output.message);
    return messages;
}

// An empty key list still adds a PTZ command, just without a pressed button.
std::shared_ptr<Base_type> make_ptz_presses(const std::vector<std::vector<std::string>>& commands) {
    namespace pbc = pb::container::v1::commands;
    auto base_type = std::make_shared<Base_type>();
    for (const auto& keys : commands) {
        auto* command = base_type->add_commands();
        command->set_mytype(pbc::Command_Type_PTZ);
        auto* ptz = command->MutableExtension(pbc::PTZ::ptzCommand);
        for (const auto& key : keys) ptz->add_buttonidpressed(key);
    }
    return base_type;
}

pb::container::v1::BaseType read_base_type(const Message_ptr& message) {
    // The cast also gives null for a null message, which then throws like a message of another
    // kind.
    const auto* safe = dynamic_cast<const Base_type_safe_message*>(message.get());
    if (!safe) throw Bad_down_cast();
    // The temporary returned by read() lives until the copy is complete.
    return *safe->base_type_safe()->read();
}

} // namespace tavin::cmp::msg::test
