/*
 * Carries the message handling for components that rewrite sensor values and leaves the rule to
 * transform(). The flag returned by the rule decides only whether the first-use line is written;
 * the copy is sent either way.
 */
#include "tavin/cmp/msg/sensor_value_transform.h"

#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

Sensor_value_transform::Sensor_value_transform(Text first_use_line) : first_use_line_(std::move(first_use_line)) {}

const std::string& Sensor_value_transform::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

bool Sensor_value_transform::do_start() {
    first_use_log_.reset();
    return true;
}

bool Sensor_value_transform::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                        const std::string&) {
    const auto* safe = dynamic_cast<const Base_type_safe_message*>(message.get());
    if (!safe) throw Bad_down_cast();
    // The result of read() lives until the end of this statement, so the copy is complete before
    // that access ends, and transform() runs outside it.
    auto copy = std::make_shared<Base_type>(*safe->base_type_safe()->read());
    if (transform(*copy)) first_use_log_.write(first_use_line_, get_common_values().instance_id);
    return send_derived_output_message(input_pipe_id, message, make_base_type_safe_message(std::move(copy)),
                                       output_pipe_id());
}

} // namespace tavin::cmp::msg
