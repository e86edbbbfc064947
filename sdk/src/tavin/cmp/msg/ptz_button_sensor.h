#pragma once
// tavin::cmp::msg::Ptz_button_sensor: turns a button press into a sensor
// value and back. A message with commands gets one DOUBLE sensor of 1.0
// (unit Normalized) per press of the "Button Key" in its PTZ commands; a
// message without commands whose first sensor's DOUBLE at "Element Index"
// is above 0 gets a PTZ command pressing the key. Every message leaves as a
// copy on "output".
//
// Concurrent: processing only reads the members.

#include <cstdint>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/copy_transform_component.h"

namespace tavin::cmp::msg {

class Ptz_button_sensor : public Built_in_component<Ptz_button_sensor, Copy_transform_component> {
public:
    Ptz_button_sensor();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();      // "input"
    static const std::string& element_index_id();   // "element_index_id"
    static const std::string& button_value_id();    // "button_value"
    static const std::string& button_ptz_id();      // "button_ptz_id"

protected:
    bool do_initialize(const Initialization_context& context) override;
    // An element index above the signed 32-bit range throws Bad_cast_to when
    // consulted. Always true: any message counts for the first-use line.
    bool transform(Base_type& base_type) const override;

private:
    std::uint32_t element_index_ = 0;
    std::string button_key_;
    std::string ptz_id_;
};

} // namespace tavin::cmp::msg
