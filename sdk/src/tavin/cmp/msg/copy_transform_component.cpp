/*
 * Copies each incoming message, lets the derived class rewrite the copy and sends it on. A
 * transform that returns true triggers the first-use line, which do_start arms again.
 */
#include "tavin/cmp/msg/copy_transform_component.h"

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

Copy_transform_component::Copy_transform_component(Text first_use_line)
    : first_use_line_(std::move(first_use_line)) {}

const std::string& Copy_transform_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

void Copy_transform_component::note_first_use() {
    first_use_log_.write(first_use_line_, get_common_values().instance_id);
}

bool Copy_transform_component::do_start() {
    first_use_log_.reset();
    return true;
}

bool Copy_transform_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                          const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    // The read guard is a temporary, so the shared lock ends with this statement and transform
    // runs on the private copy without it.
    auto copy = std::make_shared<Base_type>(*holder->read());
    if (transform(*copy)) note_first_use();
    return send_derived_output_message(input_pipe_id, message, make_base_type_safe_message(std::move(copy)),
                                       output_pipe_id());
}

} // namespace tavin::cmp::msg
