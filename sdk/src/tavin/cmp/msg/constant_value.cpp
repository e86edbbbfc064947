/*
 * Parses a configured text into a typed sensor once and sends a copy of it for each trigger.
 * do_initialize splits the text at commas, picks the conversion by data type and stores the
 * finished sensor in sensor_. do_process_sequentially looks at neither the pipe nor the content of
 * the trigger; it wraps a copy of sensor_ in a new message. Initialisation must therefore have
 * succeeded before the first trigger, since sensor_ is null until then.
 */
#include "tavin/cmp/msg/constant_value.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <limits>
#include <stdexcept>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/lexical_cast.hpp>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/data_type_bijection.h"
#include "tavin/cmp/msg/unit_type_bijection.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;
using tavin::msg::container::v1::Sensor_builder;

// The whole piece has to be a T: "3.5" fails for an integer type, and so does " 2" with its
// leading space, as in the text "1, 2".
template <typename T>
T convert(const std::string& piece) {
    // lexical_cast wraps "-1" into the unsigned range: refuse the sign.
    if constexpr (std::is_unsigned_v<T>) {
        // Without this test "-1" as a 32-bit unsigned value would become 4294967295 instead of
        // failing.
        if (piece.starts_with("-")) throw boost::bad_lexical_cast();
    }
    return boost::lexical_cast<T>(piece);
}

// Converts every piece first, then adds them: nothing is added when one
// piece fails.
template <typename T>
void add_all(const std::vector<std::string>& pieces, Sensor_builder& sensor,
             Sensor_builder& (Sensor_builder::*adder)(T)) {
    // The pieces are parsed straight into T, so one beyond its range, such as "3000000000" for a
    // 32-bit signed integer, fails in convert and is not narrowed later.
    std::vector<T> values;
    values.reserve(pieces.size());
    for (const auto& piece : pieces) {
        try {
            values.push_back(convert<T>(piece));
        } catch (const boost::bad_lexical_cast&) {
            // The library's exception does not carry the text, so it is replaced by one that names
            // the offending piece.
            throw std::invalid_argument("Constant value: '" + piece + "' is not a value of the chosen type.");
        }
    }
    // The member pointer selects the builder's method for T, which lets one template serve all six
    // numeric types.
    for (const T& value : values) (sensor.*adder)(value);
}

} // namespace

Constant_value::Constant_value() {
    add_property(name_id(), make_string_property(Text("Name"), Text("The name."), "Constant value"));
    add_property(units_id(), make_enum_property(Text("Unit"), Text("Unit"), pbu::Unit_UnitType_m));
    add_property(value_id(), make_string_property(Text("Value"), Text("The value."), ""));
    // With this default type the switch in do_initialize takes its default branch and keeps the
    // pieces as strings.
    add_property(type_id(), make_enum_property(Text("Type"), Text("Type"), pbs::Sensor_DataType_UNKNOWN_DATATYPE));
}

Component_info Constant_value::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Constant_value",
        {{clock_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("clock"),
                    Text("Send a sensor message container a double with value 1.0 here to send the constant value to "
                         "the output."))}},
        {{output_pipe_id(),
          Pipe_info({Message::any_type_id()}, Text("out"), Text("Produces a sensor with the constant value."))}},
        Processing_mode::Sequential, Text("Constant Value"), Text("Sends a constant value when triggered."),
        {get_control_keyword()}, "");
}

const std::string& Constant_value::clock_pipe_id() {
    static const std::string id = "clk";
    return id;
}

const std::string& Constant_value::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Constant_value::name_id() {
    static const std::string id = "name_id";
    return id;
}

const std::string& Constant_value::units_id() {
    static const std::string id = "units_id";
    return id;
}

const std::string& Constant_value::value_id() {
    static const std::string id = "value_id";
    return id;
}

const std::string& Constant_value::type_id() {
    static const std::string id = "type_id";
    return id;
}

bool Constant_value::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto name = properties.get_property(name_id())->get_string_value();
    const auto unit = get_unit_type_bijection().from_storage_string(properties.get_property(units_id())->get_string_value());
    const auto text = properties.get_property(value_id())->get_string_value();
    const auto type = get_data_type_bijection().from_storage_string(properties.get_property(type_id())->get_string_value());

    std::vector<std::string> pieces;
    // Adjacent commas are not merged: "1,,2" gives three pieces, and the empty one fails for a
    // numeric type. An empty text gives one empty piece, so count is at least 1.
    boost::algorithm::split(pieces, text, [](char c) { return c == ','; });
    const auto count = cast_to<std::int32_t>(pieces.size());

    auto sensor = std::make_shared<pbs::Sensor>();
    Sensor_builder builder(*sensor);
    // "1.5,2.5,4" becomes a VECTOR with dimension 3, and "7" a SCALAR with dimension 1. The
    // dimension is set from the pieces before they are converted; a failed conversion discards
    // this sensor as a whole.
    builder.set_name(name)
        .set_unit(unit)
        .set_structure(count == 1 ? pbs::Sensor_StructureType_SCALAR : pbs::Sensor_StructureType_VECTOR)
        .add_dimension(count);
    switch (type) {
    case pbs::Sensor_DataType_INTEGER: add_all<std::int32_t>(pieces, builder, &Sensor_builder::add_int_value); break;
    case pbs::Sensor_DataType_DOUBLE: add_all<double>(pieces, builder, &Sensor_builder::add_double_value); break;
    case pbs::Sensor_DataType_FLOAT: add_all<float>(pieces, builder, &Sensor_builder::add_float_value); break;
    case pbs::Sensor_DataType_LONG: add_all<std::int64_t>(pieces, builder, &Sensor_builder::add_long_value); break;
    case pbs::Sensor_DataType_UNSIGNED_INTEGER:
        add_all<std::uint32_t>(pieces, builder, &Sensor_builder::add_unsigned_int_value);
        break;
    case pbs::Sensor_DataType_UNSIGNED_LONG:
        add_all<std::uint64_t>(pieces, builder, &Sensor_builder::add_unsigned_long_value);
        break;
    // A type without a case above keeps its pieces unchanged as strings, so no conversion can fail
    // here.
    default:
        for (const auto& piece : pieces) builder.add_string_value(piece);
        break;
    }
    // Assigned last, so an exception from a conversion leaves the previous sensor in place.
    sensor_ = std::move(sensor);
    return true;
}

bool Constant_value::do_process_sequentially(const std::string&, const Message_ptr&, const std::string&) {
    tavin::msg::container::v1::Message_builder builder(std::string{});
    builder.set_source_id(get_common_values().instance_id);
    // Creates the element that the next line overwrites. The configured sensor is copied and not
    // shared, because a later component may change the sent message in place, as the coordinate
    // combiner does.
    builder.add_sensor();
    *builder.message()->mutable_sensors(0) = *sensor_;
    return send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
}

} // namespace tavin::cmp::msg
