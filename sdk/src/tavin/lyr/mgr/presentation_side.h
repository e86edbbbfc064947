#pragma once
// tavin::lyr::mgr::Presentation_side: what the services controller and its
// connector need of the presentation side of the process: the pipe
// container that the application and the system layers join by pipe name,
// the history of control messages replayed to late receivers, and the
// access to the local scheduler engine.
//
// `make_control_presentation_side` gives the control-message part of that
// side: a container "Presentation_layer" with "control_pipe" (answers and
// events towards the application, the latest response and event of each
// type replayed to a receiver that connects late) and
// "control_request_pipe" (requests towards the systems), and a weak
// reference to the engine access. The full presentation layer, with its
// transducers and playback nodes, takes its place behind this interface.
//
// Implementations are thread-safe.

#include <memory>

namespace tavin::lyr {
class Pipe_container;
class Scheduler_engine_access;
} // namespace tavin::lyr

namespace tavin::lyr::mgr {

class Presentation_side {
public:
    virtual ~Presentation_side() = default;

    // Joined with the application's and the system layers' containers.
    virtual Pipe_container& get_pipe_container() = 0;
    // Forgets the control messages of the previous system, so a receiver
    // that connects later is not given them.
    virtual void clear_control_message_history() = 0;
    // The local engine access (held weakly), or empty when the application
    // is connected to another system.
    virtual void set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access) = 0;
    // The engine access given last, while it lives.
    virtual std::shared_ptr<Scheduler_engine_access> scheduler_engine_access() const = 0;
};

// The control-message part of the presentation side (see above).
std::shared_ptr<Presentation_side> make_control_presentation_side();

} // namespace tavin::lyr::mgr
