#pragma once
// tavin::cmp::msg::Timer_component: the clock of a pipeline. While started
// it sends one message on "output" every interval, the first one offset
// after its first start: an empty message, a base-type message with a data
// buffer of "payload" bytes, or a base-type message with two sensors whose
// value is the payload.
//
// Autonomous: it takes no input and sends from one blocking runnable on
// the process thread pool, under the processing lock in shared mode.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::cmp::msg {

// The output message types, in the order offered: "base_type_safe",
// "sensor", "empty".
const std::vector<std::string>& get_timer_message_types();

class Timer_component : public Built_in_component<Timer_component> {
public:
    struct Settings {
        double interval = 0.25;  // seconds
        std::string output_message_type = get_timer_message_types().front();
        std::uint32_t payload = 0;
        double offset = 0.0;  // seconds, waited once in the object's life
    };

    Timer_component();
    ~Timer_component() override;

    static Component_info make_component_info();

    // Pipe and property ids.
    static const std::string& output_pipe_id();              // "output"
    static const std::string& interval_duration_id();        // "interval_duration"
    static const std::string& output_message_type_id();      // "output_message_type_id"
    static const std::string& payload_id();                  // "payload"
    static const std::string& offset_duration_id();          // "offset_duration"

protected:
    // Reads the four properties; durations not greater than 0 become 0. A
    // "sensor" timer whose payload does not fit a signed 32-bit integer
    // throws Bad_cast_to, so the fault shows at initialisation.
    bool do_initialize(const Initialization_context& context) override;
    // One runnable with the interval as period; an interval of more than
    // 429,496,729.5 s throws Bad_cast_to.
    Runnables get_runnables(const Initialization_context& context) override;

private:
    void step();
    // Builds and sends one message of the output message type; another
    // type text sends nothing.
    void send_timer_message();

    Settings settings_;
    std::atomic<bool> offset_waited_{false};
};

} // namespace tavin::cmp::msg
