#pragma once
// tavin::lyr::mgr::Presentation_layer_connector: owns the presentation
// layer of the process and the control-message V1/V2 layer, both started,
// and joins pipe containers by pipe name: the application's and every
// second-generation or discovery layer's with the presentation layer, a
// first-generation client layer's with the V1/V2 layer (itself joined with
// the presentation layer). Every join connects the pipes of equal name in
// both directions.
//
// Made by the start-up code, handed to the services controller, which joins
// the layers it makes. Joins run on the thread that wires the owners
// together (the start-up thread or the one that connects); the other calls
// are thread-safe.

#include <memory>
#include <mutex>
#include <string>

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
class Presentation_layer;
class Transducer;
} // namespace tavin::lyr::prs

namespace tavin::lyr::mgr {

class Presentation_layer_connector {
public:
    // Makes the presentation layer with the combined transformer factory and
    // the V1/V2 layer, starts both and joins them.
    Presentation_layer_connector();
    ~Presentation_layer_connector();

    Presentation_layer_connector(const Presentation_layer_connector&) = delete;
    Presentation_layer_connector& operator=(const Presentation_layer_connector&) = delete;

    // Joins the presentation layer with the application's container.
    void connect_pipes(Pipe_container& application);
    // Joins the discovery layer with the presentation layer.
    void connect_discovery_layer(msg::sys::Discovery_layer& layer);
    // Joins a first-generation client layer with the V1/V2 layer.
    void connect_system_v1_layer(msg::system_v1::System_v1_layer& layer);
    // Joins a second-generation layer with the presentation layer.
    void connect_system_v2_layer(msg::system_v2::System_v2_layer& layer);

    // The presentation layer's transducer of that name.
    std::shared_ptr<prs::Transducer> get_transducer(const std::string& name);
    void clear_control_message_history();
    // Hands the access (may be empty) to the presentation layer.
    void set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access);
    // The access handed over last, while it lives.
    std::shared_ptr<Scheduler_engine_access> scheduler_engine_access() const;

    prs::Presentation_layer& presentation_layer() noexcept { return *presentation_; }
    prs::Control_message_v1_v2_layer& control_message_v1_v2_layer() noexcept { return *v1_v2_layer_; }

private:
    std::shared_ptr<prs::Presentation_layer> presentation_;
    std::unique_ptr<prs::Control_message_v1_v2_layer> v1_v2_layer_;
    mutable std::mutex access_mutex_;  // guards access_
    std::weak_ptr<Scheduler_engine_access> access_;
};

} // namespace tavin::lyr::mgr
