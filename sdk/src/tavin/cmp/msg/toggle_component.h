#pragma once
// tavin::cmp::msg::Toggle_component: flips between High and Low on every
// input message, whatever it is, and reports the new state as a normalised
// sensor value (1.0 High, 0.0 Low) on "both" and on "high" or "low". The
// two reports share one envelope. The property names the state before the
// first input, so with the default the first input reports Low.
//
// Sequential: one input at a time.

#include <string>

#include "tavin/cmp/msg/once_only_log.h"
#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::cmp::msg {

class Toggle_component : public Built_in_component<Toggle_component> {
public:
    Toggle_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();            // "control"
    static const std::string& both_pipe_id();             // "both"
    static const std::string& high_pipe_id();             // "high"
    static const std::string& low_pipe_id();              // "low"
    static const std::string& start_with_high_id();       // "start_with_toggle_to_high_id"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    bool start_with_high() const;

    bool high_ = true;
    Once_only_log switch_log_;
};

} // namespace tavin::cmp::msg
