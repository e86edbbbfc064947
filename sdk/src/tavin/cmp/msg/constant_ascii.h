#pragma once
// tavin::cmp::msg::Constant_ascii: turns a logical sensor value into a
// fixed text. A message whose chosen sensor's first double is at least 0.5
// makes it send one data item holding the configured bytes, marked as text.
// The "Ascii text" is taken as written, or, after a leading "0x", as
// hexadecimal bytes; "Newline" appends " \n".
//
// Concurrent: processing only reads the members.

#include <cstdint>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::cmp::msg {

class Constant_ascii : public Built_in_component<Constant_ascii> {
public:
    Constant_ascii();

    static Component_info make_component_info();

    static const std::string& input_pipe_id();     // "input"
    static const std::string& output_pipe_id();    // "output"
    static const std::string& ascii_buffer_id();   // "ascii buffer id"
    static const std::string& sensor_index_id();   // "sensor index id"
    static const std::string& newline_id();        // "newline"

    // The bytes a property text stands for: after "0x" two hexadecimal
    // digits per byte, else the text itself; then " \n" when asked. An odd
    // digit count or a non-digit throws std::invalid_argument.
    static std::string decode_text(const std::string& text, bool newline);

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_process(const std::string& input_pipe_id, const Message_ptr& message,
                    const std::string& sender_instance_id) override;

private:
    std::string text_;
    std::int32_t sensor_index_ = 0;
    bool newline_ = true;
};

} // namespace tavin::cmp::msg
