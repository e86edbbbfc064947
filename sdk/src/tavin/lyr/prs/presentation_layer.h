#pragma once
// tavin::lyr::prs::Presentation_layer: stands between the application's
// pipes and the system layers. It owns the presentation bus (playback
// commands and playback state), one transducer per client name, the
// playback clock and, while the process runs its own system, the command
// node. Of the control messages flowing from the systems to the
// application it watches only two: the GET_OUTPUT_CATALOG answer (hands
// the catalogue to every transducer, makes the playback clock or resets it
// to live, makes a new command node) and NEW_PIPELINE_STATE with
// RUNNINGSTATE_STOPPED (drops the command node, resets the clock to live).
// It also handles the application's change of recording location, which
// sets the pipeline of the recordings found there.
//
// Pipe container "Presentation_layer":
//   "prs_message_pipe"     out, mode 0: presentation messages to the application
//   "prs_message_pipe"     in, mode 1: commands from the application
//   "control_pipe"         forward, mode 0: answers and events to the
//                          application; replays the latest of each type to a
//                          receiver that connects late
//   "control_request_pipe" forward, mode 1: requests to the system layers
//
// Every message on the bus goes out on "prs_message_pipe", the layer's own
// commands included. Control messages are watched only after `start`.
// Once a second (on the process period timer) every transducer removes the
// presentations whose sources have gone.
//
// Thread-safe. Handlers run in the sender's thread (pipes), on pool threads
// (bus) and on the timer's thread (sweep); the state they share lives in
// one object that each of them holds while it runs, so a delivery in
// flight never meets a destroyed layer. Lock order: the layer's mutex, then
// a transducer's.

#include <filesystem>
#include <memory>
#include <string>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_message_pipe.h"
#include "tavin/lyr/prs/presentation_settings.h"

namespace tavin::tsfc {
class Combined_transformer_factory;
}
namespace tavin::lyr {
class Scheduler_engine_access;
}
namespace tavin::util {
class Period_timer;
}

namespace tavin::lyr::prs {

class Command_node;
class Playback_clock_node;
class Transducer;

class Presentation_layer {
public:
    // Makes the bus, the historian and the pipes; reads the settings file of
    // "presentation-settings" (logging it at Debug, with the value of every
    // "private-key" shown as "***"); installs the handlers and joins the
    // period timer. The factory is handed to every transducer.
    explicit Presentation_layer(std::shared_ptr<tsfc::Combined_transformer_factory> transformer_factory);
    // Leaves the pipes, the timer and the bus; a delivery still running
    // finishes on the state it holds.
    ~Presentation_layer();
    Presentation_layer(const Presentation_layer&) = delete;
    Presentation_layer& operator=(const Presentation_layer&) = delete;

    // From now on control messages are watched; there is no way back.
    void start();
    bool started() const noexcept;

    // The transducer of that name, made on first request with the current
    // engine access (and nothing else: the catalogue, the clock and the
    // location come with the next hand-out to every transducer).
    std::shared_ptr<Transducer> get_transducer(const std::string& name);

    // Keeps the local engine access weakly (empty for a remote system) and
    // hands it to every transducer.
    void set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access);

    // Forgets the recorded control messages, so that a receiver connecting
    // later learns nothing of the previous system.
    void clear_control_message_history();

    Pipe_container& get_pipe_container() noexcept;
    const std::shared_ptr<Presentation_message_pipe>& message_out_pipe() const noexcept;
    const std::shared_ptr<Presentation_message_pipe>& message_in_pipe() const noexcept;
    const std::shared_ptr<contracts::Control_message_pipe>& control_pipe() const noexcept;
    const std::shared_ptr<contracts::Control_message_pipe>& control_request_pipe() const noexcept;
    const std::shared_ptr<Message_bus>& bus() const noexcept;
    const Settings& settings() const noexcept;

    // What the control messages made so far (empty before): for the
    // connector and tests.
    std::shared_ptr<Playback_clock_node> playback_clock() const;
    std::shared_ptr<Command_node> command_node() const;
    std::filesystem::path recording_location() const;

private:
    struct State;
    // Held here, not in the state: a tick may hold the state, and the timer
    // must never be destroyed on its own thread.
    std::shared_ptr<util::Period_timer> period_timer_;
    std::shared_ptr<State> state_;
};

} // namespace tavin::lyr::prs
