/*
 * Supplies the rule that overwrites a message's source id with a configured text. Initialization
 * loads the text, transform() writes it into the message it is given, and note_first_use() logs a
 * line limited to one per process.
 */
#include "tavin/cmp/msg/source_id_renamer_component.h"

#include <mutex>

#include "tavin/cmp/property_makers.h"
#include "tavin/log/entry.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

// The '%s' is filled with the instance id when note_first_use() formats the line.
Source_id_renamer_component::Source_id_renamer_component()
    : Built_in_component(Text("Source ID renamer '%s' has functioned for the first time since start.")) {
    add_property(source_id_property_id(),
                 make_string_property(Text("Source ID"), Text("The source ID to set on messages."), source_id_));
}

Component_info Source_id_renamer_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Source_id_renamer_component",
        {{input_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Base type safe message"))}},
        {{output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("Base type safe message"))}},
        Processing_mode::Concurrent, Text("Source ID Renamer"),
        Text("The Source ID renamer reads an incoming message and modifies the source id.\n."),
        {get_control_keyword()}, "");
}

const std::string& Source_id_renamer_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Source_id_renamer_component::source_id_property_id() {
    static const std::string id = "source-id-property";
    return id;
}

bool Source_id_renamer_component::do_initialize(const Initialization_context&) {
    source_id_ = get_property_access().get_property(source_id_property_id())->get_string_value();
    return true;
}

// No comparison with the old id is made, so the result is true even when the message already
// carried the same one.
bool Source_id_renamer_component::transform(Base_type& base_type) const {
    base_type.set_sourceid(source_id_);
    return true;
}

void Source_id_renamer_component::note_first_use() {
    // The static flag is shared by all instances, so a restart or a second renamer does not re-arm
    // it. Callers arriving at the same time wait until the first has finished; if that one throws,
    // the flag stays unset and a later call tries again.
    static std::once_flag once;
    std::call_once(once, [this] {
        log::Entry(log::Severity::Debug).write(format(first_use_line(), get_common_values().instance_id));
    });
}

} // namespace tavin::cmp::msg
