#pragma once
// Messages the tests of the command node and the presentation layer build
// and collect: PTZ button presses, and a bus node that keeps every
// presentation message of the types it asks for.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/collector.h"
#include "tavin/lyr/prs/message_bus.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/pb/container/v1/commands/PTZ.pb.h"
#include "tavin/util/bus/delivery.h"
#include "tavin/util/bus/receiver_node_handle.h"

namespace tavin::test {

// A base-type message with one PTZ command pressing the buttons.
inline pb::container::v1::BaseType ptz_press(const std::vector<std::string>& buttons) {
    namespace pbc = pb::container::v1::commands;
    pb::container::v1::BaseType message;
    message.set_sourceid("buttons");
    auto* command = message.add_commands();
    command->set_mytype(pbc::Command_Type_PTZ);
    for (const auto& button : buttons) command->MutableExtension(pbc::PTZ::ptzCommand)->add_buttonidpressed(button);
    return message;
}

// Joins the bus and collects what arrives of the types (all types when
// none is given). A delivery still running when the listener goes keeps
// the collector it writes to. An immediate listener is delivered to in the
// sender's thread: what a send made has arrived when the send returns, so
// its absence can be checked at once.
class Bus_listener {
public:
    enum class Delivery { pooled, immediate };

    Bus_listener(lyr::prs::Message_bus& bus, const std::vector<lyr::prs::Message_type>& types = {},
                 Delivery delivery = Delivery::pooled) {
        node_ = bus.add_receiver_node(
            lyr::prs::Message_bus::Slot(
                [kept = collector_](const lyr::prs::Message_ptr& message) { kept->put(message); }),
            delivery == Delivery::immediate ? util::bus::immediate_kind : 0);
        if (types.empty())
            bus.add_receiver_for_all_types(node_.node_id());
        else
            bus.add_receiver(node_.node_id(), types);
    }

    // What came once there are `count` messages, or after the timeout.
    std::vector<lyr::prs::Message_ptr> wait_for(std::size_t count,
                                                std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return collector_->wait_for(count, timeout);
    }
    std::vector<lyr::prs::Message_ptr> messages() { return collector_->items(); }

private:
    std::shared_ptr<Collector<lyr::prs::Message_ptr>> collector_ = std::make_shared<Collector<lyr::prs::Message_ptr>>();
    util::bus::Receiver_node_handle node_;
};

} // namespace tavin::test
