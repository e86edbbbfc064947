#pragma once
// tavin::cmp::msg::Matrix_filter_component: passes each message on with the
// sensors named by "Sensor Name" (optionally only the one at "Sensor
// Index"), each cut down to a window of rows and columns of its values. The
// window is clipped to the sensor's declared shape and the output's
// structure and dimensions describe the values written; declared positions
// a short value list lacks are filled with zeros. An empty "Sensor Name"
// selects nothing. A selected text or untyped sensor drops the message.
//
// Concurrent: each call builds its own output; the once-only line is the
// only shared state.

#include <cstdint>
#include <optional>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/once_only_log.h"

namespace tavin::cmp::msg {

// "Sensor Index" text: optional sign and decimal digits up to 4294967295; a
// minus counts from 2^32 ("-1" is 4294967295). Anything else: none.
std::optional<std::uint32_t> parse_sensor_index(const std::string& text);

class Matrix_filter_component : public Built_in_component<Matrix_filter_component> {
public:
    Matrix_filter_component();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();      // "input"
    static const std::string& output_pipe_id();     // "output"
    static const std::string& sensor_name_id();     // "sensor_name_id"
    static const std::string& sensor_index_id();    // "sensor_index_id"
    static const std::string& row_start_id();       // "row_start_id"
    static const std::string& row_end_id();         // "row_end_id"
    static const std::string& column_start_id();    // "column_start_id"
    static const std::string& column_end_id();      // "column_end_id"

    struct Window {
        std::uint32_t row_start = 0, row_end = 1, column_start = 0, column_end = 1;
    };

protected:
    // Fails, with an Error line, when a range ends before it starts.
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    // A window bound beyond the signed 32-bit range throws Bad_cast_to when
    // it is consulted.
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    std::string sensor_name_;
    std::optional<std::uint32_t> sensor_index_;
    Window window_;
    Once_only_log first_use_log_;
};

} // namespace tavin::cmp::msg
