/*
 * Replaces the pressed-button keys in the PTZ commands of a message according to a configured key
 * table. The constructor registers the list property of key pairs, do_initialize turns that list
 * into key_table_, and transform looks up each pressed key there and overwrites it in place. The
 * table is written only in do_initialize and transform is const, so initialization has to come
 * before the first message.
 */
#include "tavin/cmp/msg/ptz_button_mapper.h"

#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"

namespace tavin::cmp::msg {

namespace {
namespace pbc = pb::container::v1::commands;
}

Ptz_button_mapper::Ptz_button_mapper()
    : Built_in_component(Text("PTZ Button Mapper '%s' has mapped for the first time.")) {
    add_property(key_values_id(),
                 make_key_value_list_property(Text("Button Maps"),
                                              Text("The maps for changing the keys of input button command."),
                                              {Key_value{"Default Button Map", "", ""}}));
}

Component_info Ptz_button_mapper::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Ptz_button_mapper",
        {{input_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Message with a PTZ command."))}},
        {{output_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Output"),
                                      Text("Message with the changed PTZ command."))}},
        Processing_mode::Concurrent, Text("PTZ Button Mapper"),
        Text("The PTZ Button Mapper reads PTZ commands from incoming messages and changes the keys of the contained "
             "buttons according to the defined 'Button Maps'.\n\nThis allows the user to rebind buttons to the "
             "requirements of that system."),
        {get_ptz_keyword()}, icons::make_ptz_button_mapper_icon());
}

const std::string& Ptz_button_mapper::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Ptz_button_mapper::key_values_id() {
    static const std::string id = "key_values";
    return id;
}

bool Ptz_button_mapper::do_initialize(const Initialization_context&) {
    // Filled aside and moved in at the end: entries of an earlier initialization disappear, and an
    // exception while reading, such as std::get meeting another value type, leaves the old table
    // in place.
    std::map<std::string, std::string> table;
    for (const auto& value : get_property_access().get_property(key_values_id())->get_values()) {
        const auto& entry = std::get<Key_value>(value);
        table[entry.key] = entry.value;  // the last entry of a key wins
    }
    key_table_ = std::move(table);
    return true;
}

bool Ptz_button_mapper::transform(Base_type& base_type) const {
    bool mapped = false;
    for (auto& command : *base_type.mutable_commands()) {
        // Both tests are needed, as the type field and the extension are set independently; other
        // commands keep their content.
        if (command.mytype() != pbc::Command_Type_PTZ || !command.HasExtension(pbc::PTZ::ptzCommand)) continue;
        for (auto& key : *command.MutableExtension(pbc::PTZ::ptzCommand)->mutable_buttonidpressed()) {
            const auto found = key_table_.find(key);
            if (found == key_table_.end()) continue;
            // The new key is not looked up again, so maps can swap buttons: with A to B and B to
            // A, the presses A, B become B, A.
            key = found->second;
            mapped = true;
        }
    }
    return mapped;
}

} // namespace tavin::cmp::msg
