#pragma once
// tavin::cmp::msg::Gate_component: lets the messages of the "data" pipe
// through to "output" while open. A sensor value on "control" above zero
// opens it, anything else (NaN included) closes it; in single-pass mode one
// forwarded message closes it again.
//
// Sequential: control and data messages never run at the same time.

#include <cstdint>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/once_only_log.h"

namespace tavin::cmp::msg {

class Gate_component : public Built_in_component<Gate_component> {
public:
    Gate_component();

    static Component_info make_component_info();

    static const std::string& control_pipe_id();   // "control"
    static const std::string& data_pipe_id();      // "data"
    static const std::string& output_pipe_id();    // "output"
    static const std::string& element_index_id();  // "element_index_id"
    static const std::string& open_on_start_id();  // "open_on_start_id"
    static const std::string& single_pass_id();    // "single_pass"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    // A control value is read from the first sensor's doubles at the element
    // index; an index beyond the signed 32-bit range throws Bad_cast_to.
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    std::uint32_t element_index_ = 0;
    bool open_on_start_ = true;
    bool single_pass_ = false;
    bool open_ = true;
    Once_only_log switch_log_;
};

} // namespace tavin::cmp::msg
