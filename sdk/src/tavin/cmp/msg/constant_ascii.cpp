/*
 * Watches one sensor of each incoming base-type message and answers a high value with a fixed
 * block of bytes. The properties are decoded once in do_initialize, so do_process merely compares
 * the sensor's first double and copies the prepared bytes into a new message. A message that fails
 * a check ends there: do_process returns true and sends nothing. Initialisation has to come before
 * processing, as text_ is empty until then.
 */
#include "tavin/cmp/msg/constant_ascii.h"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include <boost/algorithm/hex.hpp>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {
namespace pbd = pb::container::v1::data;
}

Constant_ascii::Constant_ascii() {
    add_property(ascii_buffer_id(),
                 make_string_property(Text("Ascii text"), Text("The ascii buffer to output on message"), text_));
    add_property(sensor_index_id(), make_int_property(Text("Sensor index"), Text("Sensor index to use"), sensor_index_));
    add_property(newline_id(), make_bool_property(Text("Newline"), Text("add newline to the buffer."), newline_));
}

Component_info Constant_ascii::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Constant_ascii",
        {{input_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("Base type safe message"))}},
        {{output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("Base type safe message"))}},
        Processing_mode::Concurrent, Text("Constant ascii"),
        Text("Transform a logical one sensor value (> 0.5) to a set ascii buffer."), {get_control_keyword()},
        icons::make_constant_ascii_icon());
}

// A function-local static is built on the first call, so make_component_info can use it whatever
// order globals are initialised in, and the returned reference stays valid.
const std::string& Constant_ascii::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Constant_ascii::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Constant_ascii::ascii_buffer_id() {
    static const std::string id = "ascii buffer id";
    return id;
}

const std::string& Constant_ascii::sensor_index_id() {
    static const std::string id = "sensor index id";
    return id;
}

const std::string& Constant_ascii::newline_id() {
    static const std::string id = "newline";
    return id;
}

// "0x0D0A" gives the two bytes 13 and 10, and with newline set a space and a line feed follow,
// four bytes in all. The prefix test is case-sensitive, so "0X41" stays four characters of text;
// "0x" alone gives no bytes.
std::string Constant_ascii::decode_text(const std::string& text, bool newline) {
    std::string bytes;
    if (text.starts_with("0x")) {
        try {
            boost::algorithm::unhex(text.begin() + 2, text.end(), std::back_inserter(bytes));
        } catch (const boost::algorithm::hex_decode_error&) {
            throw std::invalid_argument("Invalid hexadecimal text (two digits 0-9, a-f or A-F per byte after 0x): '" + text + "'.");
        }
    } else {
        bytes = text;
    }
    if (newline) bytes += " \n";
    return bytes;
}

bool Constant_ascii::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto text = properties.get_property(ascii_buffer_id())->get_string_value();
    const auto sensor_index = properties.get_property(sensor_index_id())->get_int_value();
    const bool newline = properties.get_property(newline_id())->get_bool_value();
    // Decoding comes before the assignments and may throw, so a bad text leaves all three members
    // as they were.
    text_ = decode_text(text, newline);
    sensor_index_ = sensor_index;
    newline_ = newline;
    return true;
}

bool Constant_ascii::do_process(const std::string& input_pipe_id, const Message_ptr& message, const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    {
        // The block limits the shared lock to the checks; the new message is built and sent
        // without holding up writers of the input.
        const auto base_type = holder->read();
        // A message with too few sensors is no error: index 2 with two sensors ends here without
        // output.
        if (sensor_index_ < 0 || sensor_index_ >= base_type->sensors_size()) return true;
        const auto& sensor = base_type->sensors(sensor_index_);
        // At least 0.5; NaN compares false.
        if (sensor.doublevalue_size() == 0 || !(sensor.doublevalue(0) >= 0.5)) return true;
    }
    tavin::msg::container::v1::Message_builder builder(std::string{});
    builder.set_source_id(get_common_values().instance_id);
    builder.add_data(text_).metadata().set_codec_type(pbd::Codec_CodecType_TEXT);
    // Sent as derived from the input message, unlike the independent message Constant_value sends
    // on a trigger.
    return send_derived_output_message(input_pipe_id, message, make_base_type_safe_message(builder.take_message()),
                                       output_pipe_id());
}

} // namespace tavin::cmp::msg
