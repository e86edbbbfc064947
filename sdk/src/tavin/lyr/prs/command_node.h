#pragma once
// tavin::lyr::prs::Command_node: lets the local pipeline switch the
// presentation between live and playback. It reads one output pipe of the
// local scheduler engine ("command-output-pipe-name", default
// "Presentation command") and, for every PTZ command in it that reports a
// pressed button, sends Change_state_or_time on the presentation bus: status
// Playback for the id "playback-mode-button-id" (default "Playback mode"),
// Live for "live-mode-button-id" (default "Live mode"). The playback id is
// compared first. The settings live under
// "class.tavin::lyr::prs::Command_node".
//
// The node exists only while the process runs its own system: the
// presentation layer makes one for each output catalogue and drops it on
// the next one and when the pipeline stops.
//
// Thread-safe: `on_data` runs on the engine's publishing threads, `connect`
// and destruction on the presentation layer's control thread. Bus sends only
// post jobs, so a button press never waits for the playback clock.

#include <memory>
#include <mutex>
#include <string>

#include "tavin/lyr/prs/data_receiver.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/lyr/prs/presentation_settings.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::pb::controlmessages::v1 {
class OutputCatalog;
}
namespace tavin::lyr {
class Scheduler_engine_access;
}

namespace tavin::lyr::prs {

class Command_node {
public:
    // Copies the settings, reads the node's three settings and joins the bus
    // as a node that only sends. Throws Invalid_pointer for an empty bus.
    Command_node(const Settings& settings, std::shared_ptr<Message_bus> bus);
    // Stops the receiver (waiting for a delivery in flight), then leaves the
    // bus.
    ~Command_node();
    Command_node(const Command_node&) = delete;
    Command_node& operator=(const Command_node&) = delete;

    // Drops the current receiver, then reads the local output pipe of the
    // configured name when the catalogue lists it; whether it does now.
    // Logs at Debug when the catalogue has no such pipe; the receiver logs
    // why it could not connect.
    bool connect(const pb::controlmessages::v1::OutputCatalog& catalog,
                 const std::shared_ptr<Scheduler_engine_access>& engine_access);

    // The receiver's consumer: hands every pressed button of the message's
    // PTZ commands, in order, to `on_button`. Always true.
    bool on_data(const Data_receiver::Data_ptr& message);

    // Sends the command of a configured button id; false for any other id.
    bool on_button(const std::string& id);

    const std::string& output_pipe_name() const noexcept { return output_pipe_name_; }
    const std::string& playback_button_id() const noexcept { return playback_button_id_; }
    const std::string& live_button_id() const noexcept { return live_button_id_; }
    util::bus::Node_id node_id() const noexcept { return bus_node_.node_id(); }

private:
    void drop_receiver();

    const std::string name_ = "Command node";
    const std::string source_name_ = "Command node";
    const Settings settings_;
    std::string output_pipe_name_;
    std::string playback_button_id_;
    std::string live_button_id_;
    const std::shared_ptr<Message_bus> bus_;
    util::bus::Receiver_node_handle bus_node_;

    std::mutex receiver_mutex_;  // guards receiver_; never held while it connects or stops
    std::shared_ptr<Data_receiver> receiver_;
};

} // namespace tavin::lyr::prs
