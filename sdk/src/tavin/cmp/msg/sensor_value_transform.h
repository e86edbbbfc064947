#pragma once
// tavin::cmp::msg::Sensor_value_transform: the base of the components that
// rewrite the sensor values of every message and send the result on
// "output". Each message is copied under its holder's shared lock, the
// copy rewritten by the derived rule, and sent in a new holder, also when
// nothing changed or it has no sensors.
//
// Concurrent: each call works on its own copy; the once-only line is the
// only shared state.

#include <string>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/once_only_log.h"
#include "tavin/cmp/other_component.h"

namespace tavin::cmp::msg {

class Sensor_value_transform : public Other_component {
public:
    static const std::string& output_pipe_id();  // "output"

protected:
    // The once-only line written at the first message the rule changes.
    explicit Sensor_value_transform(Text first_use_line);

    // Rewrites the copy; true when it changed at least one value.
    virtual bool transform(Base_type& base_type) const = 0;

    bool do_start() override;
    // A message that is no base-type message throws Bad_down_cast.
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    Text first_use_line_;
    Once_only_log first_use_log_;
};

} // namespace tavin::cmp::msg
