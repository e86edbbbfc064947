/*
 * Turns the numeric values of every sensor in a message into 1.0 or 0.0 by comparing them with one
 * threshold. transform walks the sensors and hands each one with a declared type to convert, which
 * picks the value list by that type and either rewrites it in place or moves the results to the
 * double list. Only when convert reports success does transform relabel type and units, so the
 * label always follows the values. The threshold is set in do_initialize and only read afterwards.
 */
#include "tavin/cmp/msg/real_to_logical_component.h"

#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;

// Appends the comparison of each value to the doubles and empties the list.
template <typename List>
bool convert_into_doubles(List& values, pbs::Sensor& sensor, double threshold) {
    // An empty list reports no conversion, so the sensor keeps its declared type and units.
    if (values.empty()) return false;
    // Values are compared as doubles, so 64-bit integers beyond 2^53 are rounded before the
    // comparison. With threshold 0.5 the integers 0, 1, 3 become 0.0, 1.0, 1.0; a float NaN
    // compares false and becomes 0.0.
    for (const auto value : values) sensor.add_doublevalue(static_cast<double>(value) > threshold ? 1.0 : 0.0);
    // Cleared only after the loop has read it; left filled, the old values would travel along
    // beside the doubles.
    values.Clear();
    return true;
}

bool convert(pbs::Sensor& sensor, double threshold) {
    // Only the list belonging to the declared type is converted; values in the sensor's other
    // lists stay as they are.
    switch (sensor.data()) {
    case pbs::Sensor_DataType_DOUBLE:
        // Source and target are the same list here, so the values are overwritten; the
        // append-and-clear helper would lose its own results.
        for (auto& value : *sensor.mutable_doublevalue()) value = value > threshold ? 1.0 : 0.0;
        return sensor.doublevalue_size() > 0;
    case pbs::Sensor_DataType_INTEGER: return convert_into_doubles(*sensor.mutable_intvalue(), sensor, threshold);
    case pbs::Sensor_DataType_FLOAT: return convert_into_doubles(*sensor.mutable_floatvalue(), sensor, threshold);
    case pbs::Sensor_DataType_LONG: return convert_into_doubles(*sensor.mutable_longvalue(), sensor, threshold);
    case pbs::Sensor_DataType_UNSIGNED_INTEGER:
        return convert_into_doubles(*sensor.mutable_unsignedintvalue(), sensor, threshold);
    case pbs::Sensor_DataType_UNSIGNED_LONG:
        return convert_into_doubles(*sensor.mutable_unsignedlongvalue(), sensor, threshold);
    default: return false;
    }
}

} // namespace

Real_to_logical_component::Real_to_logical_component()
    : Built_in_component(Text("Real_to_logical '%s' has functioned for the first time since start.")) {
    // The default shown to the user is the member's initial value, 0.5, until do_initialize reads
    // the property back.
    add_shared_property(threshold_id(),
                        make_shared_double_property(Text("Threshold"),
                                                    Text("The threshold value to compare the sensor values to."),
                                                    threshold_));
}

Component_info Real_to_logical_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Real_to_logical_component",
        {{Real_to_logical_component::input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Sensor message."))}},
        {{Real_to_logical_component::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"),
                    Text("Sensor message with the converted values."))}},
        Processing_mode::Concurrent, Text("Real To Logical"),
        Text("The Real To Logical component reads incoming sensor messages and converts the sensor values into\n"
             "logical values by comparing them to a specified threshold value.\n\n"
             "If the sensor values are higher than the threshold they will be converted to 1. If the sensor value "
             "is\nthe same or lower than the threshold,  it will become 0."),
        {get_control_keyword()}, std::string());
}

const std::string& Real_to_logical_component::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Real_to_logical_component::threshold_id() {
    static const std::string id = "threshold_id";
    return id;
}

bool Real_to_logical_component::do_initialize(const Initialization_context&) {
    threshold_ = get_property_access().get_property(threshold_id())->get_double_value();
    return true;
}

bool Real_to_logical_component::transform(Base_type& base_type) const {
    bool changed = false;
    for (auto& sensor : *base_type.mutable_sensors()) {
        // The presence test guards convert, whose switch would otherwise act on the default that
        // protobuf returns for an unset type.
        if (!sensor.has_data() || !convert(sensor, threshold_)) continue;
        // Must follow convert, which chooses the list by the old type: an INTEGER sensor
        // relabelled earlier would take the DOUBLE branch and its integers would stay unconverted.
        sensor.set_data(pbs::Sensor_DataType_DOUBLE);
        sensor.mutable_units()->set_unitvalue(pbu::Unit_UnitType_Normalized);
        changed = true;
    }
    // True as soon as one sensor was converted, even if its values came out the same, such as 1.0
    // staying 1.0.
    return changed;
}

} // namespace tavin::cmp::msg
