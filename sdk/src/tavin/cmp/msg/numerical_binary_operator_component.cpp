/*
 * Applies a configured two-operand operation to the latest values received on two input pipes. A
 * message on input A or B stores one value and marks that operand as set; a message on the control
 * pipe combines both through apply_operation and hands the outcome to send_result. do_initialize
 * loads the value indexes, operation and output unit. do_start forgets the operands, so both
 * inputs must arrive again after a start before a control message produces output; until then it
 * leads to a rate-limited error line.
 */
#include "tavin/cmp/msg/numerical_binary_operator_component.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/property.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin {

template <>
const Enum_info<cmp::msg::Binary_operation>& Enum_info<cmp::msg::Binary_operation>::instance() {
    using enum cmp::msg::Binary_operation;
    // Built once, on the first call, by a lambda run in place; C++ makes the initialization of a
    // function-local static thread-safe. do_initialize looks operations up here, so a new
    // enumerator needs its own row.
    static const Enum_info table = [] {
        Enum_info result;
        result.add(ADD, "ADD", Text("Add"), Text("Add the two values."));
        result.add(SUBSTRACT, "SUBSTRACT", Text("Substract"), Text("Substract the two values."));
        result.add(MULTIPLY, "MULTIPLY", Text("Multiply"), Text("Multiply the two values."));
        result.add(DIVIDE, "DIVIDE", Text("Divide"), Text("Divide the two values."));
        result.add(REMAINDER, "REMAINDER", Text("Remainder"), Text("Remainder the two values."));
        result.add(EQUAL_TO, "EQUAL_TO", Text("Test equality"), Text("Test equality of the two values."));
        result.add(TEST_NOT_EQUAL_TO, "TEST_NOT_EQUAL_TO", Text("Test inequality"),
                   Text("Test inequality of the two values."));
        result.add(TEST_GREATER, "TEST_GREATER", Text("Test greater than"),
                   Text("Test if value A is greater than value B."));
        result.add(TEST_LESS_THAN, "TEST_LESS_THAN", Text("Test less then"),
                   Text("Test if value A is less than value B."));
        result.add(TEST_GREATER_EQUAL, "TEST_GREATER_EQUAL", Text("Test greater or equal than"),
                   Text("Test if value A is greater than or equal to value B"));
        result.add(TEST_LESS_EQUAL, "TEST_LESS_EQUAL", Text("Test less than or equal to"),
                   Text("Test if value A is less than or equal to value B"));
        return result;
    }();
    return table;
}

} // namespace tavin

namespace tavin::cmp::msg {

namespace {

namespace pbs = pb::container::v1::sensors;
using tavin::msg::container::v1::Message_builder;

Pipe_info sensor_pipe(const char* name, const char* description) {
    return Pipe_info({Base_type_safe_message::type_id()}, Text(name), Text(description));
}

// An index at or past the end leaves value as the caller initialized it. Negative indexes are not
// checked for; the caller's cast_to from an unsigned index rules them out.
template <typename List>
void take(const List& values, std::int32_t index, Operand_value& value) {
    // The assignment gives the variant the list's own element type, so a float is kept as a float
    // and not widened to double.
    if (index < values.size()) value = values.Get(index);
}

// The value at the index of the list the sensor's data type names; the
// empty text when there is none.
Operand_value read_operand(const pbs::Sensor& sensor, std::int32_t index) {
    Operand_value value;
    switch (sensor.data()) {
    case pbs::Sensor_DataType_STRING: take(sensor.strvalue(), index, value); break;
    case pbs::Sensor_DataType_INTEGER: take(sensor.intvalue(), index, value); break;
    case pbs::Sensor_DataType_DOUBLE: take(sensor.doublevalue(), index, value); break;
    case pbs::Sensor_DataType_FLOAT: take(sensor.floatvalue(), index, value); break;
    case pbs::Sensor_DataType_LONG: take(sensor.longvalue(), index, value); break;
    case pbs::Sensor_DataType_UNSIGNED_INTEGER: take(sensor.unsignedintvalue(), index, value); break;
    case pbs::Sensor_DataType_UNSIGNED_LONG: take(sensor.unsignedlongvalue(), index, value); break;
    default: break;
    }
    return value;
}

} // namespace

std::unique_ptr<Property> make_operation_property(Text display_name, Text description, Binary_operation default_value) {
    return make_enum_property(std::move(display_name), std::move(description), default_value);
}

// Folds the not-set errors into one line per interval.
struct Numerical_binary_operator_component::Not_set_log {
    explicit Not_set_log(std::shared_ptr<time::Clock> clock)
        : limiter(boost::posix_time::seconds(10), std::move(clock)) {}
    log::Rate_limiter limiter;
};

Numerical_binary_operator_component::Numerical_binary_operator_component()
    : Numerical_binary_operator_component(nullptr) {}

Numerical_binary_operator_component::Numerical_binary_operator_component(std::shared_ptr<time::Clock> clock)
    : not_set_log_(std::make_unique<Not_set_log>(std::move(clock))) {
    const Text index_description("Zero-based index of the sensor from the input message that should be outputted.");
    // The members still hold their initial values here and double as the property defaults, so
    // each default is defined in one place.
    add_shared_property(sensor_index_a_id(),
                        make_shared_unsigned_property(Text("Sensor Index A"), index_description, index_a_));
    add_shared_property(sensor_index_b_id(),
                        make_shared_unsigned_property(Text("Sensor Index B"), index_description, index_b_));
    add_property(operation_id(), make_operation_property(Text("Operation"), Text("Binary operation to use."), operation_));
    add_property(units_id(), make_enum_property(Text("Output units"), Text("Output units"), output_unit_));
}

// Defined here because unique_ptr must see the complete Not_set_log to delete it, and that struct
// is completed in this source file; a destructor defaulted inside the class would meet an
// incomplete type.
Numerical_binary_operator_component::~Numerical_binary_operator_component() = default;

Component_info Numerical_binary_operator_component::make_component_info() {
    using C = Numerical_binary_operator_component;
    // Sequential mode matters: input calls write a_ and b_ and control calls read them, and
    // do_process_sequentially takes no lock.
    return Component_info(
        "tavin::cmp::msg::Numerical_binary_operator_component",
        {{C::control_pipe_id(), sensor_pipe("control", "Any base type safe message.")},
         {C::input_a_pipe_id(), sensor_pipe("input A", "Message containing sensors.")},
         {C::input_b_pipe_id(), sensor_pipe("input B", "Message containing sensors.")}},
        {{C::output_pipe_id(), sensor_pipe("output", "Message container the result as a sensor message.")}},
        Processing_mode::Sequential, Text("Numerical Binary Operator"),
        Text("The Numerical binary operator takes sensor messages on two input pipes (\"A\" and \"B\"). When any "
             "message is send to the \"control\" input pipe, the chosen binary operator is applied to the input."),
        {get_control_keyword()}, std::string());
}

// The id functions return function-local statics, built on the first call and kept until program
// exit, so the references stay valid. do_process_sequentially compares incoming pipe ids with
// these strings.
const std::string& Numerical_binary_operator_component::control_pipe_id() {
    static const std::string id = "control_pipe";
    return id;
}

const std::string& Numerical_binary_operator_component::input_a_pipe_id() {
    static const std::string id = "inputA";
    return id;
}

const std::string& Numerical_binary_operator_component::input_b_pipe_id() {
    static const std::string id = "inputB";
    return id;
}

const std::string& Numerical_binary_operator_component::output_pipe_id() {
    static const std::string id = "output";
    return id;
}

const std::string& Numerical_binary_operator_component::sensor_index_a_id() {
    static const std::string id = "sensor_index_id_A";
    return id;
}

const std::string& Numerical_binary_operator_component::sensor_index_b_id() {
    static const std::string id = "sensor_index_id_B";
    return id;
}

const std::string& Numerical_binary_operator_component::operation_id() {
    static const std::string id = "operation_id";
    return id;
}

const std::string& Numerical_binary_operator_component::units_id() {
    static const std::string id = "units_id";
    return id;
}

bool Numerical_binary_operator_component::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const auto index_a = properties.get_property(sensor_index_a_id())->get_unsigned_value();
    const auto index_b = properties.get_property(sensor_index_b_id())->get_unsigned_value();
    const auto operation = Enum_info<Operation>::instance().from_storage_string(
        properties.get_property(operation_id())->get_string_value());
    const auto unit = get_unit_type_bijection().from_storage_string(properties.get_property(units_id())->get_string_value());
    // Assigned after the lookups have succeeded, so an exception from one of them leaves the
    // previous configuration complete instead of half replaced.
    index_a_ = index_a;
    index_b_ = index_b;
    operation_ = operation;
    output_unit_ = unit;
    return true;
}

bool Numerical_binary_operator_component::do_start() {
    // Clearing the flags is enough: the old values stay stored but are not read until a new
    // message replaces them and sets the flag.
    a_.set = false;
    b_.set = false;
    return true;
}

bool Numerical_binary_operator_component::do_process_sequentially(const std::string& input_pipe_id,
                                                                  const Message_ptr& message, const std::string&) {
    const auto& holder = base_type_safe_of(message.get());
    const auto base_type = holder->read();
    // Just the first sensor counts, whatever else the message holds. Its data type must be present
    // because read_operand chooses the value list by it.
    if (base_type->sensors_size() == 0 || !base_type->sensors(0).has_data()) return true;
    const auto& sensor = base_type->sensors(0);
    if (input_pipe_id == input_a_pipe_id() || input_pipe_id == input_b_pipe_id()) {
        const bool is_a = input_pipe_id == input_a_pipe_id();
        // The index selects a value within the first sensor, so index 2 on the values 4, 7, 9
        // stores 9. It is converted before the operand is touched: if cast_to throws for an index
        // above 2147483647, the earlier value and flag remain.
        auto value = read_operand(sensor, cast_to<std::int32_t>(is_a ? index_a_ : index_b_));
        auto& operand = is_a ? a_ : b_;
        operand.value = std::move(value);
        // Set means that a message arrived, not that the index existed: index 5 on a list of three
        // stores the empty text and still counts.
        operand.set = true;
    } else if (input_pipe_id == control_pipe_id()) {
        // The flags are not cleared after use, so a second control message combines the same two
        // values again, or a newer one where an input has arrived in between.
        if (!a_.set || !b_.set) {
            log::Entry entry(log::Severity::Error);
            // The limiter has to act on the entry before the write, so that repeated control
            // messages without operands do not flood the log.
            not_set_log_->limiter.apply(entry);
            entry.write(Text("Could not apply binary operator: at least one of the values is not set."));
            return true;
        }
        send_result(apply_operation(operation_, a_.value, b_.value));
    }
    return true;
}

// Wraps the result in a message with one scalar sensor carrying the configured unit. The value is
// stored under its own type, so the receiver sees the type that apply_operation returned.
void Numerical_binary_operator_component::send_result(const Operand_value& result) {
    Message_builder builder(std::string{});
    auto sensor = builder.add_sensor();
    sensor.set_name("binary operator output").set_unit(output_unit_).set_structure(pbs::Sensor_StructureType_SCALAR);
    std::visit(
        [&sensor](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // if constexpr discards the branches that do not match, so each add call is compiled
            // just for its own type. The final else is the uint64 branch; a type added to
            // Operand_value without a test here would land there too.
            if constexpr (std::is_same_v<T, std::string>) sensor.add_string_value(value);
            else if constexpr (std::is_same_v<T, std::int32_t>) sensor.add_int_value(value);
            else if constexpr (std::is_same_v<T, double>) sensor.add_double_value(value);
            else if constexpr (std::is_same_v<T, float>) sensor.add_float_value(value);
            else if constexpr (std::is_same_v<T, std::int64_t>) sensor.add_long_value(value);
            else if constexpr (std::is_same_v<T, std::uint32_t>) sensor.add_unsigned_int_value(value);
            else sensor.add_unsigned_long_value(value);
        },
        result);
    sensor.add_dimension(1);
    // take_message comes last because it takes the finished message out of the builder; the
    // sensor's fields have to be set before it.
    send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
}

} // namespace tavin::cmp::msg
