/*
 * Translates between button presses in PTZ commands and sensor values, in a direction chosen per
 * message by whether it holds any command. The constructor registers three properties,
 * do_initialize copies them into members, and transform reads those members for each message. Both
 * directions only append to the message: sensors are added after the existing ones, or one command
 * is added to a message that had none, and the input that triggered them stays.
 */
#include "tavin/cmp/msg/ptz_button_sensor.h"

#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"

namespace tavin::cmp::msg {

namespace {
namespace pbc = pb::container::v1::commands;
namespace pbs = pb::container::v1::sensors;
namespace pbu = pb::container::v1::units;
}

Ptz_button_sensor::Ptz_button_sensor()
    : Built_in_component(Text("PTZ Button Sensor '%s' has functioned for the first time.")) {
    // The member initializers have run before this body, so the members can supply the default
    // values here and the defaults are stated in one place, the class.
    add_shared_property(element_index_id(),
                        make_shared_unsigned_property(
                            Text("Element Index"), Text("The index of the value of the first sensor in an input message."),
                            element_index_));
    add_property(button_value_id(),
                 make_string_property(Text("Button Key"), Text("The key of a button in a PTZ command."), button_key_));
    add_property(button_ptz_id(), make_string_property(Text("PTZ ID"), Text("The ID of a PTZ command."), ptz_id_));
}

Component_info Ptz_button_sensor::make_component_info() {
    return Component_info(
        "tavin::cmp::msg::Ptz_button_sensor",
        {{input_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Input"), Text("PTZ command or sensor message."))}},
        {{output_pipe_id(), Pipe_info({Base_type_safe_message::type_id()}, Text("Output"),
                                      Text("Depending on the input a sensor or PTZ command message."))}},
        Processing_mode::Concurrent, Text("PTZ Button Sensor"),
        Text("The PTZ Button Sensor converts a PTZ command message with button to a sensor message and "
             "vice-versa.\n\nIf the input message is a PTZ command with a button whose key is \u2018Button "
             "Key\u2019, it will add a sensor to the message with a single 1 value.\n\nOtherwise, if the input "
             "message is a sensor message it will read the value indicated by \u2018Element Index\u2019 from the "
             "first sensor.\nIf that value is strictly greater than 0, it will add a PTZ command to the message "
             "containing a button with key indicated by 'Button Key'."),
        {get_ptz_keyword()}, "");
}

const std::string& Ptz_button_sensor::input_pipe_id() {
    static const std::string id = "input";
    return id;
}

const std::string& Ptz_button_sensor::element_index_id() {
    static const std::string id = "element_index_id";
    return id;
}

const std::string& Ptz_button_sensor::button_value_id() {
    static const std::string id = "button_value";
    return id;
}

const std::string& Ptz_button_sensor::button_ptz_id() {
    static const std::string id = "button_ptz_id";
    return id;
}

bool Ptz_button_sensor::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto index = properties.get_property(element_index_id())->get_unsigned_value();
    auto key = properties.get_property(button_value_id())->get_string_value();
    auto ptz_id = properties.get_property(button_ptz_id())->get_string_value();
    // Stored only after all three reads have succeeded, so an exception from a read cannot leave a
    // new index beside an old key.
    element_index_ = index;
    button_key_ = std::move(key);
    ptz_id_ = std::move(ptz_id);
    return true;
}

bool Ptz_button_sensor::transform(Base_type& base_type) const {
    // Any command selects this direction, even one that is not PTZ; the sensors of such a message
    // are then never consulted.
    if (base_type.commands_size() > 0) {
        int presses = 0;
        for (const auto& command : base_type.commands()) {
            if (command.mytype() != pbc::Command_Type_PTZ || !command.HasExtension(pbc::PTZ::ptzCommand)) continue;
            // The comparison adds 1 or 0, so repeated presses count separately: with the key "7",
            // the presses "7", "3", "7" give 2 and thus two sensors. The count runs over all PTZ
            // commands of the message.
            for (const auto& key : command.GetExtension(pbc::PTZ::ptzCommand).buttonidpressed())
                presses += key == button_key_;
        }
        for (int i = 0; i < presses; ++i) {
            auto* sensor = base_type.add_sensors();
            sensor->set_structure(pbs::Sensor_StructureType_SCALAR);
            sensor->set_data(pbs::Sensor_DataType_DOUBLE);
            sensor->add_dimension(1);
            sensor->add_doublevalue(1.0);
            sensor->mutable_units()->set_unitvalue(pbu::Unit_UnitType_Normalized);
        }
        return true;
    }
    if (base_type.sensors_size() == 0) return true;
    const auto& first = base_type.sensors(0);
    // The presence test comes first because a protobuf getter returns the default for an unset
    // enum, which would pass for a declared type.
    if (!first.has_data() || first.data() != pbs::Sensor_DataType_DOUBLE) return true;
    // Repeated protobuf fields are indexed with a signed int. The conversion sits here, after the
    // earlier returns, so an index above 2147483647 throws only for messages whose first sensor is
    // DOUBLE.
    const auto index = cast_to<std::int32_t>(element_index_);
    // The size test must precede the access, which is not a checked lookup. The negated comparison
    // also turns away NaN: 0.2 yields a command, while 0.0, -1.0 and NaN do not.
    if (index >= first.doublevalue_size() || !(first.doublevalue(index) > 0.0)) return true;
    auto* command = base_type.add_commands();
    command->set_mytype(pbc::Command_Type_PTZ);
    auto* ptz = command->MutableExtension(pbc::PTZ::ptzCommand);
    ptz->add_buttonidpressed(button_key_);
    // Without a configured ID the field stays unset, which a receiver can tell from a field set to
    // empty text.
    if (!ptz_id_.empty()) ptz->set_id(ptz_id_);
    return true;
}

} // namespace tavin::cmp::msg
