/*
 * Narrows a base-type message to selected sensors. Initialization takes the two property values
 * into members; a processing call then copies the input, empties the copy's sensor list and
 * refills it from the original. Selection by name may keep several sensors, selection by index
 * keeps at most one. Starting re-arms the first-use line, which is written only when a message has
 * got past the selection.
 */
#include "tavin/cmp/msg/sensor_filter_component.h"

#include <limits>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

} // namespace

// The members' initial values, an empty name and index 0, become the property defaults, so an
// unconfigured filter passes the first sensor.
Sensor_filter_component::Sensor_filter_component() {
    add_shared_property(
        sensor_name_id(),
        make_string_property(Text("Sensor Name"),
                             Text("Name of the filtered sensor message that should be allowed through the filter."),
                             sensor_name_));
    add_shared_property(
        sensor_index_id(),
        make_shared_unsigned_property(
            Text("Sensor Index"), Text("Zero-based index of the sensor from the input message that should be outputted."),
            sensor_index_));
}

Component_info Sensor_filter_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Sensor_filter_component",
        {{Sensor_filter_component::input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Message containing sensors."))}},
        {{Sensor_filter_component::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"),
                    Text("Message with the sensor from the selected index."))}},
        Processing_mode::Concurrent, Text("Sensor Filter"),
        Text("The Sensor Filter reads an incoming message containing sensors,\nand passes only the sensor with the "
             "specified requierments. When Sensor Name is not empty, the sensors with the correct name are let "
             "through.\nElse the sensor at the specified index is let through.\n\nHelpful in scenarios where only "
             "a single sensor is required, such as with the Gate component."),
        {get_control_keyword()}, std::string());
}

const std::string& Sensor_filter_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Sensor_filter_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Sensor_filter_component::sensor_name_id() {
    static const std::string id = "sensor_name_id";
    return id;
}

const std::string& Sensor_filter_component::sensor_index_id() {
    static const std::string id = "sensor_index_id";
    return id;
}

bool Sensor_filter_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    // Both values are fetched before either member is assigned, so a read that throws leaves the
    // previous pair in place.
    const auto index = properties.get_property(sensor_index_id())->get_unsigned_value();
    auto name = properties.get_property(sensor_name_id())->get_string_value();
    sensor_index_ = index;
    sensor_name_ = std::move(name);
    return true;
}

bool Sensor_filter_component::do_start() {
    first_use_log_.reset();
    return true;
}

bool Sensor_filter_component::do_process(const std::string& input_pipe_id, const Message_ptr& message,
                                         const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    const auto input = holder->read();
    // This reference points into the message that `input` gives access to, so `input` has to stay
    // in scope until the selection is finished.
    const auto& sensors = input->sensors();
    // Everything but the sensors is kept.
    auto copy = std::make_shared<Base_type>(*input);
    copy->clear_sensors();
    if (sensor_name_.empty()) {
        // The index is unsigned while the sensor list counts in int. An index above 2147483647 is
        // refused before the cast, as it could otherwise turn negative, pass the size comparison
        // and reach Get(). With 3 sensors, index 2 selects the last one and index 3 selects
        // nothing.
        if (sensor_index_ <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()) &&
            static_cast<int>(sensor_index_) < sensors.size())
            *copy->add_sensors() = sensors.Get(static_cast<int>(sensor_index_));
    } else {
        // Names must match exactly, case included. Sensors sharing the name are kept together in
        // input order, and the index plays no part in this branch.
        for (const auto& sensor : sensors)
            if (sensor.has_name() && sensor.name() == sensor_name_) *copy->add_sensors() = sensor;
    }
    // Selecting nothing is a normal outcome, not a failure: the call returns true without sending,
    // and the first-use line stays available.
    if (copy->sensors_size() == 0) return true;
    first_use_log_.write(Text("Sensor filter '%s' has functioned for the first time since start."),
                         get_common_values().instance_id);
    return send_derived_output_message(input_pipe_id, message, make_base_type_safe_message(std::move(copy)),
                                       output_pipe_id());
}

} // namespace tavin::cmp::msg
