#pragma once
// tavin::lyr::mgr::Presentation_layer_connector: owns the presentation side
// of the process and the control-message V1/V2 layer, and joins pipe
// containers by pipe name: the application's and every system layer's with
// the presentation side, the first-generation client layer's with the V1/V2
// layer. Every join connects the pipes of equal name in both directions.
//
// Made by the start-up code, handed to the services controller, which joins
// the layers it makes. Joins run on the thread that wires the owners
// together (the start-up thread or the one that connects); the presentation
// calls are thread-safe.

#include <memory>

namespace tavin::lyr {
class Pipe_container;
class Scheduler_engine_access;
} // namespace tavin::lyr
namespace tavin::lyr::msg::sys {
class Discovery_layer;
}
namespace tavin::lyr::msg::system_v1 {
class System_v1_layer;
}
namespace tavin::lyr::msg::system_v2 {
class System_v2_layer;
}
namespace tavin::lyr::prs {
class Control_message_v1_v2_layer;
}

namespace tavin::lyr::mgr {

class Presentation_side;

class Presentation_layer_connector {
public:
    // The control-message presentation side (make_control_presentation_side).
    Presentation_layer_connector();
    // Shares `presentation` (empty: Invalid_pointer); makes the V1/V2
    // layer, starts it and joins it with the presentation side.
    explicit Presentation_layer_connector(std::shared_ptr<Presentation_side> presentation);
    ~Presentation_layer_connector();

    Presentation_layer_connector(const Presentation_layer_connector&) = delete;
    Presentation_layer_connector& operator=(const Presentation_layer_connector&) = delete;

    // Joins the presentation side with the application's container.
    void connect_pipes(Pipe_container& application);
    // Joins the discovery layer with the presentation side.
    void connect_discovery_layer(msg::sys::Discovery_layer& layer);
    // Joins a first-generation client layer with the V1/V2 layer.
    void connect_system_v1_layer(msg::system_v1::System_v1_layer& layer);
    // Joins a second-generation layer with the presentation side.
    void connect_system_v2_layer(msg::system_v2::System_v2_layer& layer);

    void clear_control_message_history();
    // May be empty.
    void set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access);

    Presentation_side& presentation() noexcept { return *presentation_; }
    prs::Control_message_v1_v2_layer& control_message_v1_v2_layer() noexcept { return *v1_v2_layer_; }

private:
    std::shared_ptr<Presentation_side> presentation_;
    std::unique_ptr<prs::Control_message_v1_v2_layer> v1_v2_layer_;
};

} // namespace tavin::lyr::mgr
