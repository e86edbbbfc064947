#pragma once
// tavin::cmp::msg::Signal_generator: a sine source driven by a clock input.
// Every message on "clk" samples A * sin(2 pi f t + L), t being the seconds
// of the steady clock since the last start, and sends the sample as a new
// message with one DOUBLE sensor on "output".
//
// Sequential: one clock message at a time.

#include <cstdint>
#include <functional>
#include <string>

#include "tavin/cmp/msg/built_in_component.h"
#include "tavin/cmp/msg/unit_type_bijection.h"

namespace tavin::cmp::msg {

class Signal_generator : public Built_in_component<Signal_generator> {
public:
    // Nanoseconds of a monotonic clock.
    using Clock = std::function<std::int64_t()>;

    Signal_generator();
    // With another clock than the steady clock; for tests.
    explicit Signal_generator(Clock clock);

    static Component_info make_component_info();

    static const std::string& clock_pipe_id();   // "clk"
    static const std::string& output_pipe_id();  // "output"
    static const std::string& name_id();         // "name_id"
    static const std::string& units_id();        // "units_id"
    static const std::string& frequency_id();    // "signal_gen_f"
    static const std::string& amplitude_id();    // "signal_gen_a"
    static const std::string& phase_id();        // "signal_phase"

    // A * sin(2 pi f t + L), the products taken in that order.
    static double sample(double amplitude, double frequency, double phase, double t) noexcept;

protected:
    bool do_initialize(const Initialization_context& context) override;
    bool do_start() override;
    bool do_process_sequentially(const std::string& input_pipe_id, const Message_ptr& message,
                                 const std::string& sender_instance_id) override;

private:
    Clock clock_;
    std::string name_ = "sinusoid";
    Unit_type unit_;
    double frequency_ = 0.1;
    double amplitude_ = 2.0;
    double phase_ = 0.0;
    std::int64_t start_ns_ = 0;
};

} // namespace tavin::cmp::msg
