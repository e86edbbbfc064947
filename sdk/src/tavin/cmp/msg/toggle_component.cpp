/*
 * Keeps one boolean state, flips it on each input and reports the new value. Initialisation and
 * start both load high_ from the property; processing flips it first and then sends two messages,
 * one on "both" and one on the pipe that matches the new state. high_ is changed without a lock,
 * which relies on inputs being handled one at a time.
 */
#include "tavin/cmp/msg/toggle_component.h"

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;
using tavin::msg::container::v1::Message_builder;

// The three outputs carry the same message type, so only the name and description vary.
Pipe_info output_pipe(const char* name, const char* description) {
    return Pipe_info({Base_type_safe_message::type_id()}, Text(name), Text(description));
}

} // namespace

// The member initialiser has already set high_ to true when this body runs, and that is the value
// handed to the property.
Toggle_component::Toggle_component() {
    add_shared_property(
        start_with_high_id(),
        make_shared_bool_property(Text("Start With High"),
                                  Text("If true, Toggle will start on High. If false, Toggle will start on Low."),
                                  high_));
}

// The input takes any message type because processing does not look at the content: the arrival
// alone causes the flip.
Component_info Toggle_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Toggle_component",
        {{Toggle_component::input_pipe_id(), Pipe_info({Message::any_type_id()}, Text("Input"),
                                                       Text("Any type of message."))}},
        {{Toggle_component::both_pipe_id(),
          output_pipe("Both", "This output pipe will send the input message regardless of the Toggle's state.")},
         {Toggle_component::high_pipe_id(),
          output_pipe("High", "This output pipe will only send messages, when in the High state.")},
         {Toggle_component::low_pipe_id(),
          output_pipe("Low", "This output pipe will only send messages, when in the Low state.")}},
        Processing_mode::Sequential, Text("Toggle"),
        Text("The Toggle component changes the used output pipe on each input message.\n\n"
             "The Toggle component alternates between a \u2018High\u2019 and \u2018Low\u2019 state every time it "
             "receives an input message.\n"
             "The state off the component determines which output pipe sends the message. If it has a "
             "\u2018High\u2019 state it will send\n"
             "the message through the High output pipe, and similarly for the Low state.\n"
             "The \u2018Both\u2019 output pipe will always send the message regardless of the Toggle's state."),
        {get_control_keyword()}, std::string());
}

const std::string& Toggle_component::input_pipe_id() {
    static const std::string id = "control";
    return id;
}

const std::string& Toggle_component::both_pipe_id() {
    static const std::string id = "both";
    return id;
}

const std::string& Toggle_component::high_pipe_id() {
    static const std::string id = "high";
    return id;
}

const std::string& Toggle_component::low_pipe_id() {
    static const std::string id = "low";
    return id;
}

const std::string& Toggle_component::start_with_high_id() {
    static const std::string id = "start_with_toggle_to_high_id";
    return id;
}

// Reads the property at the time of the call, so a value changed after initialisation is picked up
// by the next do_start.
bool Toggle_component::start_with_high() const {
    return get_property_access().get_property(start_with_high_id())->get_bool_value();
}

bool Toggle_component::do_initialize(const Initialization_context&) {
    high_ = start_with_high();
    return true;
}

// A restart begins from the configured state, not from where the last run ended, and the reset
// lets the first-switch line be logged again.
bool Toggle_component::do_start() {
    high_ = start_with_high();
    switch_log_.reset();
    return true;
}

bool Toggle_component::do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                               const std::string&) {
    const auto& instance_id = get_common_values().instance_id;
    switch_log_.write(Text("Toggle '%s' has been switched for the first time since start."), instance_id);
    // The flip comes before the report. Starting from High, three inputs give 0.0 on "low", 1.0 on
    // "high" and 0.0 on "low", each also sent on "both".
    high_ = !high_;

    Message_builder builder(std::string{});
    builder.set_source_id(instance_id);
    builder.add_sensor()
        .set_name(instance_id)
        .set_unit(pbu::Unit_UnitType_Normalized)
        .set_structure(pbs::Sensor_StructureType_SCALAR)
        .add_double_value(high_ ? 1.0 : 0.0)
        .add_dimension(1);
    // The content is built once and shared through the holder, while each pipe gets a message
    // object of its own, passed as a temporary so that this function keeps no second reference to
    // it.
    const auto holder = std::make_shared<Base_type_safe>(builder.take_message());
    const bool both = send_derived_output_message(input_pipe_id, message,
                                                  std::make_shared<Base_type_safe_message>(holder), both_pipe_id());
    const bool state = send_derived_output_message(input_pipe_id, message,
                                                   std::make_shared<Base_type_safe_message>(holder),
                                                   high_ ? high_pipe_id() : low_pipe_id());
    // Both results are stored before they are combined; joining the calls directly with && would
    // skip the state pipe whenever the send on "both" failed.
    return both && state;
}

} // namespace tavin::cmp::msg
