/*
 * Turns button presses read from a local output pipe into live or playback commands on the
 * presentation bus. `connect` replaces the receiver, whose callback leads through `on_data` to
 * `on_button` and from there to the bus. The receiver is the only state that changes after
 * construction, and it is swapped under its mutex but connected and stopped outside it.
 */
#include "tavin/lyr/prs/command_node.h"

#include <utility>
#include <vector>

#include "tavin/cmp/data_receiver_candidate.h"
#include "tavin/core/exception.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/prs/data_receiver_output_pipe.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"
#include "tavin/pb/controlmessages/v1/OutputCatalog.pb.h"

namespace tavin::lyr::prs {
namespace {

const std::string class_name = "tavin::lyr::prs::Command_node";
namespace pbc = pb::container::v1::commands;

void send_status(Message_bus& bus, util::bus::Node_id sender, Playback_status status) {
    auto command = std::make_shared<Message>(Message_type::change_state_or_time);
    command->state.status = status;
    bus.send(Message_ptr(std::move(command)), sender);
}

} // namespace

// The initialisers depend on the declaration order of the members: `settings_` comes before the
// three names read from it, and `bus_` before the node that joins it.
Command_node::Command_node(const Settings& settings, std::shared_ptr<Message_bus> bus)
    : settings_(settings),
      output_pipe_name_(read_string_setting(settings_, class_name, "command-output-pipe-name", "Presentation command")),
      playback_button_id_(read_string_setting(settings_, class_name, "playback-mode-button-id", "Playback mode")),
      live_button_id_(read_string_setting(settings_, class_name, "live-mode-button-id", "Live mode")),
      bus_(check_pointer(std::move(bus))) {
    // Subscribed to nothing: the node only sends.
    bus_node_ = bus_->add_receiver_node(Message_bus::Slot([](const Message_ptr&) {}), 0);
}

// The receiver's callback captures `this`, so it has to be stopped before any member goes.
Command_node::~Command_node() { drop_receiver(); }

// The pointer is moved out under the lock and stopped after it, because stopping waits for a
// delivery in flight. A second call finds it empty and does nothing.
void Command_node::drop_receiver() {
    std::shared_ptr<Data_receiver> receiver;
    {
        std::lock_guard lock(receiver_mutex_);
        receiver = std::move(receiver_);
    }
    if (receiver) receiver->stop();
}

bool Command_node::connect(const pb::controlmessages::v1::OutputCatalog& catalog,
                           const std::shared_ptr<Scheduler_engine_access>& engine_access) {
    // Comes before the lookup, so a catalogue without the pipe also ends the old connection.
    drop_receiver();
    bool listed = false;
    for (const auto& candidate : cmp::find_data_receiver_candidates(catalog, {cmp::Data_receiver_kind::output_pipe})) {
        if (candidate.entry_name == output_pipe_name_) {
            listed = true;
            break;
        }
    }
    if (!listed) {
        log::Entry(log::Severity::Debug)
            .write(format(Text::format("Cannot connect command node, because sink '%s' is not available."),
                          output_pipe_name_));
        return false;
    }
    // Live only: the gate stays open in both playback states, so presses
    // count in Live and in Playback.
    auto receiver = Data_receiver_output_pipe::create(
        settings_, make_data_receiver_description(name_, source_name_, Data_receiver_mode::live_only), bus_,
        [this](const Data_receiver::Data_ptr& message) { return on_data(message); }, Playback_status::live,
        engine_access);
    // On failure the new receiver is dropped with this scope and `receiver_` stays empty.
    // `on_data` never reads `receiver_`, so a delivery may arrive before it is stored below.
    if (!receiver->connect_to(output_pipe_name_)) return false;
    std::lock_guard lock(receiver_mutex_);
    receiver_ = std::move(receiver);
    return true;
}

bool Command_node::on_data(const Data_receiver::Data_ptr& message) {
    if (!message) return true;
    // The ids are taken under the message's read lock and sent after it.
    std::vector<std::string> pressed;
    {
        const auto reader = message->read();
        for (const auto& command : reader->commands()) {
            // Checking the type alone is not enough: a command may say PTZ and still lack the
            // extension that holds the button ids.
            if (command.mytype() != pbc::Command_Type_PTZ || !command.HasExtension(pbc::PTZ::ptzCommand)) continue;
            const auto& ids = command.GetExtension(pbc::PTZ::ptzCommand).buttonidpressed();
            pressed.insert(pressed.end(), ids.begin(), ids.end());
        }
    }
    // The result is ignored, so unknown ids are skipped: "Live mode", "x", "Playback mode" sends
    // live, then playback with the default ids.
    for (const auto& id : pressed) on_button(id);
    return true;
}

bool Command_node::on_button(const std::string& id) {
    if (id == playback_button_id_) {
        send_status(*bus_, bus_node_.node_id(), Playback_status::playback);
        return true;
    }
    if (id == live_button_id_) {
        send_status(*bus_, bus_node_.node_id(), Playback_status::live);
        return true;
    }
    return false;
}

} // namespace tavin::lyr::prs
