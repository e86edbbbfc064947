/*
 * Produces one sine sample for each message arriving on the clock pipe. Initialization loads the
 * wave's parameters from the properties, do_start() records the clock reading that serves as time
 * zero, and a clock message then has the elapsed seconds measured, the curve evaluated and the
 * result sent. The content of the incoming message is not looked at; only its arrival matters.
 * Start and samples must use the same clock function, since only the difference of two readings
 * has a meaning.
 */
#include "tavin/cmp/msg/signal_generator.h"

#include <chrono>
#include <cmath>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;

// The steady clock does not follow changes of the system time, so a later reading is never smaller
// than an earlier one. Its epoch is arbitrary.
std::int64_t steady_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

Signal_generator::Signal_generator() : Signal_generator(steady_ns) {}

// unit_ has no initializer in the class, so it is set here before it serves as a property default.
// Together with the member initializers the default wave is 2.0 * sin(2 pi * 0.1 * t) in metres,
// with a period of ten seconds.
Signal_generator::Signal_generator(Clock clock) : clock_(std::move(clock)), unit_(pbu::Unit_UnitType_m) {
    add_property(name_id(), make_string_property(Text("Name"), Text("The name."), name_));
    add_property(units_id(), make_enum_property(Text("Unit"), Text("Unit"), unit_));
    add_shared_property(frequency_id(),
                        make_shared_double_property(
                            Text("Frequency"), Text("The frequency f of the A * sin(2pi * t * f  + L) function."),
                            frequency_));
    add_shared_property(amplitude_id(),
                        make_shared_double_property(
                            Text("Amplitude"), Text("The amplitude A of the A * sin(2pi * t * f + L) function."),
                            amplitude_));
    add_shared_property(phase_id(),
                        make_shared_double_property(
                            Text("Phase Shift"), Text("The phase shift L of the A * sin(2pi * t * f + L) function."),
                            phase_));
}

Component_info Signal_generator::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Signal_generator",
        {{clock_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("clk"), Text("Provides the sampling clock."))}},
        {{output_pipe_id(), Pipe_info({Message::any_type_id()}, Text("out"),
                                      Text("Produces a sensor of the form A * sin(2pi * f * x + L)."))}},
        Processing_mode::Sequential, Text("Signal Generator"),
        Text("Signal Generator describes the function A * Sin(2pi * f * x + L).\n\n"
             "           The `clk` input is used as a sampling clock."),
        {get_control_keyword()}, icons::make_signal_generator_icon());
}

const std::string& Signal_generator::clock_pipe_id() {
    static const std::string id = "clk";
    return id;
}

const std::string& Signal_generator::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Signal_generator::name_id() {
    static const std::string id = "name_id";
    return id;
}

const std::string& Signal_generator::units_id() {
    static const std::string id = "units_id";
    return id;
}

const std::string& Signal_generator::frequency_id() {
    static const std::string id = "signal_gen_f";
    return id;
}

const std::string& Signal_generator::amplitude_id() {
    static const std::string id = "signal_gen_a";
    return id;
}

const std::string& Signal_generator::phase_id() {
    static const std::string id = "signal_phase";
    return id;
}

// The phase is in radians and is added last, so the frequency does not scale it. With amplitude 2,
// frequency 0.1, phase 0 and t = 2.5, x goes through 5, 15.708 and 1.5708, and the result is 2.
// Reordering the factors can change the last bits of the result.
double Signal_generator::sample(double amplitude, double frequency, double phase, double t) noexcept {
    double x = t * 2;
    x *= 3.141592653589793;
    x *= frequency;
    x += phase;
    return std::sin(x) * amplitude;
}

bool Signal_generator::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const double frequency = properties.get_property(frequency_id())->get_double_value();
    const double amplitude = properties.get_property(amplitude_id())->get_double_value();
    const double phase = properties.get_property(phase_id())->get_double_value();
    auto name = properties.get_property(name_id())->get_string_value();
    // The unit is stored as text and converted back to its enum value here. This and the other
    // reads come before the first member is assigned, so one that throws leaves the earlier
    // settings whole.
    const auto unit = get_unit_type_bijection().from_storage_string(properties.get_property(units_id())->get_string_value());
    frequency_ = frequency;
    amplitude_ = amplitude;
    phase_ = phase;
    name_ = std::move(name);
    unit_ = unit;
    return true;
}

bool Signal_generator::do_start() {
    // The curve begins anew with each start: at t = 0 the sample is A * sin(L), which is 0 for the
    // default phase.
    start_ns_ = clock_();
    return true;
}

bool Signal_generator::do_process_sequentially(const std::string& input_pipe_id, const Message_ptr&,
                                               const std::string&) {
    // A message from another pipe counts as handled and produces no sample.
    if (input_pipe_id != clock_pipe_id()) return true;
    // The subtraction is done in integers, and only the difference is converted, so a large clock
    // reading costs no precision. A difference of 2500000000 ns gives t = 2.5.
    const double t = static_cast<double>(clock_() - start_ns_) / 1000000000.0;
    tavin::msg::container::v1::Message_builder builder(std::string{});
    builder.set_source_id(get_common_values().instance_id);
    // The scalar is written as one value with a single dimension of 1, so the number of values
    // agrees with the shape.
    builder.add_sensor()
        .set_name(name_)
        .set_unit(unit_)
        .set_structure(pbs::Sensor_StructureType_SCALAR)
        .add_double_value(sample(amplitude_, frequency_, phase_, t))
        .add_dimension(1);
    return send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
}

} // namespace tavin::cmp::msg
