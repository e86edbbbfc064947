/*
 * Flips the sign of the signed integer and floating-point values in a sensor message. transform
 * walks the sensors and hands four value lists of each to negate_all, which applies a per-type
 * negation in place and reports whether it met values; transform returns the combined answer. The
 * constructor supplies the first-use log text, and make_component_info the pipes and descriptions.
 */
#include "tavin/cmp/msg/inverter_component.h"

#include <cstdint>
#include <limits>

#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

// The minimum has no negation in two's complement: it saturates.
template <typename Integer>
Integer negate_saturating(Integer value) {
    // Plain negation of the int32 or int64 minimum would be signed overflow, which is undefined.
    // For int32, -2147483648 gives 2147483647 and -19 gives 19.
    return value == std::numeric_limits<Integer>::min() ? std::numeric_limits<Integer>::max() : -value;
}

template <typename List, typename Negate>
bool negate_all(List& values, Negate negate) {
    for (auto& value : values) value = negate(value);
    // True means the list had values, not that they differ now: a list holding just 0 still counts
    // as changed.
    return !values.empty();
}

} // namespace

Inverter_component::Inverter_component()
    : Built_in_component(Text("Inverter '%s' has inverted for the first time since start.")) {}

Component_info Inverter_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Inverter_component",
        {{Inverter_component::input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Sensor messages."))}},
        {{Inverter_component::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("The inverted sensor messages."))}},
        Processing_mode::Concurrent, Text("Inverter"),
        Text("The Inverter reads all values from sensor messages and inverts them.\n\nPositive values will become "
             "negative and vice-versa.\nThe values 25, -19, 0 will become -25, 19, 0, respectively."),
        {get_control_keyword()}, icons::make_inverter_icon());
}

const std::string& Inverter_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

bool Inverter_component::transform(Base_type& base_type) const {
    bool changed = false;
    for (auto& sensor : *base_type.mutable_sensors()) {
        // The compound |= evaluates its right side each time; a short-circuiting || would skip the
        // remaining lists once one had values.
        changed |= negate_all(*sensor.mutable_intvalue(), negate_saturating<std::int32_t>);
        changed |= negate_all(*sensor.mutable_longvalue(), negate_saturating<std::int64_t>);
        changed |= negate_all(*sensor.mutable_doublevalue(), [](double v) { return -v; });
        changed |= negate_all(*sensor.mutable_floatvalue(), [](float v) { return -v; });
    }
    return changed;
}

} // namespace tavin::cmp::msg
