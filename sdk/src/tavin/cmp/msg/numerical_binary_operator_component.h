#pragma once
// tavin::cmp::msg::Numerical_binary_operator_component: keeps the latest
// value of "inputA" and "inputB" (one value of the first sensor each) and,
// on every message on "control_pipe", sends the operation applied to the
// two as a one-value sensor message on "output". A start forgets the
// operands; a value that cannot be read is stored as the empty text.
//
// Sequential: operands and computation need no lock of their own.

#include <cstdint>
#include <memory>
#include <string>

#include "tavin/cmp/msg/apply_operation.h"
#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/operand_value.h"
#include "tavin/cmp/msg/unit_type_bijection.h"
#include "tavin/core/enum_info.h"

namespace tavin::time {
class Clock;
}

namespace tavin {
template <>
const Enum_info<cmp::msg::Binary_operation>& Enum_info<cmp::msg::Binary_operation>::instance();
}

namespace tavin::cmp::msg {

// The operation choice, from the operation table.
std::unique_ptr<Property> make_operation_property(Text display_name, Text description, Binary_operation default_value);

class Numerical_binary_operator_component : public Built_in_component<Numerical_binary_operator_component> {
public:
    using Operation = Binary_operation;

    Numerical_binary_operator_component();
    // The not-set error is rate-limited by this clock (the system's if null).
    explicit Numerical_binary_operator_component(std::shared_ptr<time::Clock> clock);
    ~Numerical_binary_operator_component() override;

    static Component_info make_component_info();

    static const std::string& control_pipe_id();  // "control_pipe"
    static const std::string& input_a_pipe_id();  // "inputA"
    static const std::string& input_b_pipe_id();  // "inputB"
    static const std::string& output_pipe_id();   // "output"
    static const std::string& sensor_index_a_id();  // "sensor_index_id_A"
    static const std::string& sensor_index_b_id();  // "sensor_index_id_B"
    static const std::string& operation_id();       // "operation_id"
    static const std::string& units_id();           // "units_id"

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    // A refused pair, an integer division without result and an index
    // beyond the signed 32-bit range throw; the operands stay as they were.
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    struct Operand {
        Operand_value value;
        bool set = false;
    };
    struct Not_set_log;

    void send_result(const Operand_value& result);

    std::uint32_t index_a_ = 0;
    std::uint32_t index_b_ = 0;
    Operation operation_ = Operation::ADD;
    Unit_type output_unit_ = static_cast<Unit_type>(1);  // Unknown
    Operand a_;
    Operand b_;
    std::unique_ptr<Not_set_log> not_set_log_;
};

} // namespace tavin::cmp::msg
