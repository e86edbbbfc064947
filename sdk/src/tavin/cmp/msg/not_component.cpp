/*
 * Replaces double sensor values by their logical opposite, with 0.0 for false and 1.0 for true.
 * transform edits the message in place and returns whether it rewrote a value; the constructor and
 * make_component_info supply the log text, pipes and descriptions.
 */
#include "tavin/cmp/msg/not_component.h"

#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;

} // namespace

Not_component::Not_component()
    : Built_in_component(Text("Not '%s' has anything done for the first time since start.")) {}

Component_info Not_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Not_component",
        {{Not_component::input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Control"),
                    Text("Message containing a string of values that are to be reversed."))}},
        {{Not_component::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("Message with the reversed string."))}},
        Processing_mode::Concurrent, Text("Not"),
        Text("The Not component reads the double values from the input sensor message, and reverses these "
             "values.\n\nIf the sensor message contains a double value that is strictly greater than 0 (which "
             "indicates \u2018true\u2019), it makes it 0 (which means \u2018false\u2019).\nThis also works the "
             "other way around, a double value of 0 or less ('false') becomes 1 (\u2018true\u2019)."),
        {get_control_keyword()}, icons::make_not_icon());
}

const std::string& Not_component::input_pipe_id() {
    static const std::string id = "control";
    return id;
}

bool Not_component::transform(Base_type& base_type) const {
    bool changed = false;
    for (auto& sensor : *base_type.mutable_sensors()) {
        // A sensor without a declared type is skipped even if it holds doubles, and its values
        // stay as they are.
        if (!sensor.has_data() || sensor.data() != pbs::Sensor_DataType_DOUBLE) continue;
        for (auto& value : *sensor.mutable_doublevalue()) {
            // NaN fails the comparison and so lands on 1.0. For example 0.7 gives 0.0 and -3.0
            // gives 1.0; applying the step twice yields 0 or 1, not the original value.
            value = value > 0.0 ? 0.0 : 1.0;
            changed = true;
        }
    }
    return changed;
}

} // namespace tavin::cmp::msg
