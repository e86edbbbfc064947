/*
 * Turns four properties into a periodic sender. Initialisation copies the properties into
 * settings_, a runnable is made from the interval, and each call of that runnable builds one
 * message from settings_ and sends it. get_runnables takes the interval from settings_, so
 * do_initialize has to run first or the default interval would be used. The send path only reads
 * settings_; the one member it changes is offset_waited_.
 */
#include "tavin/cmp/msg/timer_component.h"

#include <chrono>
#include <thread>

#include "tavin/cmp/empty_message.h"
#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/duration_property.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/run/simple_blocking_runnable.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;
using tavin::msg::container::v1::Message_builder;

// These three helpers pick a type by its position in the list of get_timer_message_types.
// Reordering that list without changing the indices would make send_timer_message build the wrong
// kind of message.
const std::string& empty_type() { return get_timer_message_types()[2]; }
const std::string& base_type_safe_type() { return get_timer_message_types()[0]; }
const std::string& sensor_type() { return get_timer_message_types()[1]; }

} // namespace

// The list is built once, on first use, and the reference stays valid until program exit. Its
// first entry is also the default of Settings::output_message_type, so the order decides more than
// how the choices are shown.
const std::vector<std::string>& get_timer_message_types() {
    static const std::vector<std::string> types{"base_type_safe", "sensor", "empty"};
    return types;
}

Timer_component::Timer_component() {
    // Property defaults come from a default-constructed Settings, which keeps them in one place:
    // 0.25 s interval, "base_type_safe", payload 0 and no offset.
    const Settings defaults;
    add_property(interval_duration_id(),
                 make_double_property(Text("Interval Duration"),
                                      Text("The duration in seconds between sending two messages."),
                                      defaults.interval));
    add_property(output_message_type_id(),
                 make_property(Text("Output Message Type"), Text("The type of output message."),
                               defaults.output_message_type, make_property_value_list(get_timer_message_types())));
    add_property(payload_id(),
                 make_unsigned_property(
                     Text("Payload"),
                     Text("The values that are added to the output message.\n"
                          "When outputting an 'empty' message 'Payload' is ignored.\n"
                          "When outputting a 'base_type_safe' message 'Payload' is the size of its arbitrary data "
                          "buffer.\n"
                          "When outputting a 'sensor' message it adds a sensor with a single double value equal to "
                          "'Payload'."),
                     defaults.payload));
    add_property(offset_duration_id(),
                 make_double_property(Text("Offset Duration"),
                                      Text("The duration in seconds before sending the first message."),
                                      defaults.offset));
}

// The runnable calls into this object: end it before the members go.
Timer_component::~Timer_component() { stop_runnables(); }

Component_info Timer_component::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Timer_component", {},
        {{Timer_component::output_pipe_id(),
          Pipe_info({Empty_message::type_id(), Base_type_safe_message::type_id()}, Text("Output"),
                    Text("Message of the specified 'Output Message Type' containing 'Payload'."))}},
        Processing_mode::Autonomous, Text("Timer"), Text("The Timer periodically sends messages to components."),
        {get_debug_keyword()}, icons::make_timer_icon());
}

const std::string& Timer_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Timer_component::interval_duration_id() {
    static const std::string id = "interval_duration";
    return id;
}

const std::string& Timer_component::output_message_type_id() {
    static const std::string id = "output_message_type_id";
    return id;
}

const std::string& Timer_component::payload_id() {
    static const std::string id = "payload";
    return id;
}

const std::string& Timer_component::offset_duration_id() {
    static const std::string id = "offset_duration";
    return id;
}

// Fills a local Settings and moves it into settings_ as the last step, so an exception from a
// property read or from the range check leaves the previous settings whole.
bool Timer_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    Settings settings;
    // A negative interval such as -2.0 is stored as 0.0. The offset gets the same treatment below,
    // and step() takes an offset of 0.0 as no wait.
    settings.interval = clamp_duration(properties.get_property(interval_duration_id())->get_double_value());
    properties.get_property(output_message_type_id())->get_string_value(settings.output_message_type);
    settings.payload = properties.get_property(payload_id())->get_unsigned_value();
    settings.offset = clamp_duration(properties.get_property(offset_duration_id())->get_double_value());
    // The sensor message carries the payload as a signed integer too.
    if (settings.output_message_type == sensor_type()) static_cast<void>(cast_to<std::int32_t>(settings.payload));
    settings_ = std::move(settings);
    return true;
}

// The lambda holds a bare this pointer, so the runnable must not outlive the component; the
// destructor stops the runnables for that reason.
Component::Runnables Timer_component::get_runnables(const Initialization_context&) {
    return {run::make_simple_blocking_runnable([this] { step(); }, settings_.interval)};
}

// exchange returns the old flag, so just the first call can sleep: with an offset of 2.0 it waits
// two seconds and sends, and later calls send at once. The flag is set even when the offset is 0
// and is not cleared on a restart, so an offset raised afterwards has no effect on this object.
void Timer_component::step() {
    // Outside the processing lock: the offset is no processing.
    if (!offset_waited_.exchange(true) && settings_.offset > 0.0)
        std::this_thread::sleep_for(std::chrono::duration<double>(settings_.offset));
    send_timer_message();
}

void Timer_component::send_timer_message() {
    // Held until the function returns, so building and sending both fall inside the scope.
    Component_change_subject::Read_scope processing(processing_subject_);
    const auto& type = settings_.output_message_type;
    const auto& instance_id = get_common_values().instance_id;
    if (type == empty_type()) {
        send_output_message(std::make_shared<Empty_message>(), output_pipe_id());
    } else if (type == base_type_safe_type()) {
        // The braces matter: with std::string() this line would declare a function instead of a
        // variable.
        Message_builder builder(std::string{});
        builder.set_source_id(instance_id);
        // Payload 4 adds the buffer "dddd"; payload 0 adds no data entry, not an empty one.
        if (settings_.payload > 0) builder.add_data(std::string(settings_.payload, 'd'));
        send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
    } else if (type == sensor_type()) {
        const auto payload = static_cast<std::int32_t>(settings_.payload);  // checked at initialisation
        Message_builder builder(std::string{});
        builder.set_source_id(instance_id);
        // The payload goes out in two forms: 42 becomes 42.0 here and the integer 42 in the second
        // sensor. A double holds each unsigned 32-bit value exactly, so this form loses nothing.
        builder.add_sensor()
            .set_name("timer_sensor_double")
            .set_unit(pbu::Unit_UnitType_Unknown)
            .set_structure(pbs::Sensor_StructureType_SCALAR)
            .add_double_value(static_cast<double>(settings_.payload))
            .add_dimension(1);
        builder.add_sensor()
            .set_name("timer_sensor_int")
            .set_unit(pbu::Unit_UnitType_Unknown)
            .set_structure(pbs::Sensor_StructureType_SCALAR)
            .add_int_value(payload)
            .add_dimension(1);
        send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
    }
}

} // namespace tavin::cmp::msg
