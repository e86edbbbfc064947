/*
 * Passes data messages on or drops them, depending on a flag that control messages switch.
 * Initialisation copies the properties into members, and each start then sets the flag open_ from
 * open_on_start_, so initialisation has to come before the start. From then on control messages
 * change open_, data messages read it, and in single-pass mode a data message also clears it.
 * Dropped messages are not kept for a later opening.
 */
#include "tavin/cmp/msg/gate_component.h"

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;

} // namespace

// Each property is handed its member's in-class initial value (0, true and false), which is
// already set when this body runs.
Gate_component::Gate_component() {
    add_shared_property(
        element_index_id(),
        make_shared_unsigned_property(
            Text("Element Index"),
            Text("The index of the value of the first sensor in a message arriving at the 'Control' input pipe."),
            element_index_));
    add_shared_property(open_on_start_id(),
                        make_shared_bool_property(
                            Text("Open On Start"),
                            Text("If true, the gate is open on start, if false it is closed on startup."),
                            open_on_start_));
    add_shared_property(single_pass_id(),
                        make_shared_bool_property(
                            Text("Single Pass"),
                            Text("If true, an open gate will close as soon as a single data message has passed."),
                            single_pass_));
}

Component_info Gate_component::make_component_info() {
    // Processing has to stay Sequential because open_ is read and written without a lock;
    // otherwise two data messages could both get through a single-pass gate before it closes.
    return Component_info(
        "tavin::cmp::msg::Gate_component",
        {{Gate_component::control_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Control"),
                    Text("Input message with the sensor value that can open or close the Gate."))},
         {Gate_component::data_pipe_id(),
          Pipe_info({Message::any_type_id()}, Text("Data"),
                    Text("The input message that goes through the Gate when opened."))}},
        {{Gate_component::output_pipe_id(),
          Pipe_info({Message::any_type_id()}, Text("Output"),
                    Text("The message from the 'Data' input pipe if the Gate was opened."))}},
        Processing_mode::Sequential, Text("Gate"),
        Text("The Gate can block incoming messages, or let them pass through.\n\n"
             "The Gate has two input pipes.\n"
             "The \u2018Control\u2019 input pipe is used to determine whether to open or close the Gate.\n"
             "The input should be a sensor type message containing a value. If this value is strictly greater "
             "than 0, the Gate will open. If the value is 0 or less, it will close.\n"
             "The \u2018Data\u2019 input pipe is for the message that will be going through the Gate when opened."),
        {get_control_keyword()}, icons::make_gate_icon());
}

const std::string& Gate_component::control_pipe_id() {
    static const std::string id = "control";
    return id;
}

const std::string& Gate_component::data_pipe_id() {
    static const std::string id = "data";
    return id;
}

const std::string& Gate_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Gate_component::element_index_id() {
    static const std::string id = "element_index_id";
    return id;
}

const std::string& Gate_component::open_on_start_id() {
    static const std::string id = "open_on_start_id";
    return id;
}

const std::string& Gate_component::single_pass_id() {
    static const std::string id = "single_pass";
    return id;
}

bool Gate_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    // All three values are read before the first member is assigned, so an exception from a lookup
    // leaves the earlier settings whole. The flag open_ is left to do_start().
    const auto index = properties.get_property(element_index_id())->get_unsigned_value();
    const bool open_on_start = properties.get_property(open_on_start_id())->get_bool_value();
    const bool single_pass = properties.get_property(single_pass_id())->get_bool_value();
    element_index_ = index;
    open_on_start_ = open_on_start;
    single_pass_ = single_pass;
    return true;
}

// Drops the gate state of the previous run, including a closing by single pass, and resets the log
// so that the first switch of the new run can be reported.
bool Gate_component::do_start() {
    open_ = open_on_start_;
    switch_log_.reset();
    return true;
}

bool Gate_component::do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                             const std::string&) {
    if (input_pipe_id == control_pipe_id()) {
        // Here and in the checks below, an unsuitable control message counts as processed and
        // leaves the gate as it is, rather than closing it. The type has to be checked before the
        // message is treated as a base-type holder.
        if (message->get_type_id() != Base_type_safe_message::type_id()) return true;
        const auto& holder = base_type_safe_of(message.get());
        const auto base_type = holder->read();
        if (base_type->sensors_size() == 0) return true;
        // Refers into the data that base_type gives access to, so base_type must stay in scope
        // while sensor is used.
        const auto& sensor = base_type->sensors(0);
        if (!sensor.has_data() || sensor.data() != pbs::Sensor_DataType_DOUBLE) return true;
        // Made signed to compare with the signed element count. With index 2, the values 0, 0, 1.5
        // open the gate, while a message with two values is ignored because 2 >= 2.
        const auto index = cast_to<std::int32_t>(element_index_);
        if (index >= sensor.doublevalue_size()) return true;
        const bool open = sensor.doublevalue(index) > 0.0;
        // Only a real change reaches the log; a value confirming the present state does nothing.
        // The closing by single pass further down is not logged.
        if (open != open_) {
            switch_log_.write(Text("Gate '%s' has been switched for the first time since start."),
                              get_common_values().instance_id);
            open_ = open;
        }
        return true;
    }
    if (!open_) return true;
    // Closed before forwarding, so the gate is shut whatever the forwarding returns. Of three data
    // messages in a row the first goes on and the other two are dropped, until a control value
    // above 0 opens it again.
    if (single_pass_) open_ = false;
    return forward_output_message(input_pipe_id, message, message, output_pipe_id());
}

} // namespace tavin::cmp::msg
