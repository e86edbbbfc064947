#pragma once
// tavin::cmp::msg::Constant_value: a triggered source of one configured
// sensor. Every message on "clk" makes it send a new message on "output"
// with one sensor: its name, unit and data type from the properties, its
// values from the comma-separated "Value" text (one value SCALAR, several
// VECTOR). The text is converted once, at initialisation: a piece that is
// not a value of the data type fails it.
//
// Sequential: one trigger at a time.

#include <memory>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::pb::container::v1::sensors {
class Sensor;
}

namespace tavin::cmp::msg {

class Constant_value : public Built_in_component<Constant_value> {
public:
    Constant_value();

    static Component_info make_component_info();

    static const std::string& clock_pipe_id();   // "clk"
    static const std::string& output_pipe_id();  // "output"
    static const std::string& name_id();         // "name_id"
    static const std::string& units_id();        // "units_id"
    static const std::string& value_id();        // "value_id"
    static const std::string& type_id();         // "type_id"

protected:
    // A piece that does not convert throws std::invalid_argument naming it;
    // unsigned types refuse a leading "-".
    bool do_initialize(const Initialization_context& context) override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    // The sensor every trigger sends, built at initialisation.
    std::shared_ptr<const pb::container::v1::sensors::Sensor> sensor_;
};

} // namespace tavin::cmp::msg
