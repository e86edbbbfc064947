#pragma once
// tavin::cmp::msg::Sensor_filter_component: passes each message on with
// only the sensors named by "Sensor Name", or, when that is empty, only the
// sensor at "Sensor Index". A message from which nothing is selected is
// dropped.
//
// Concurrent: each call builds its own output; the once-only line is the
// only shared state.

#include <cstdint>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/once_only_log.h"

namespace tavin::cmp::msg {

class Sensor_filter_component : public Built_in_component<Sensor_filter_component> {
public:
    Sensor_filter_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();     // "input"
    static const std::string& output_pipe_id();    // "output"
    static const std::string& sensor_name_id();    // "sensor_name_id"
    static const std::string& sensor_index_id();   // "sensor_index_id"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    std::string sensor_name_;
    std::uint32_t sensor_index_ = 0;
    Once_only_log first_use_log_;
};

} // namespace tavin::cmp::msg
