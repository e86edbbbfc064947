#pragma once
// A client node on a real system bus for the tests of service nodes: sends
// a request addressed back to itself and waits (bounded) for the answer;
// collects control messages published on an event signal.

#include <cstddef>
#include <memory>

#include "support/collector.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::test {

class Bus_client : public lyr::msg::sys::Node<Bus_client, lyr::msg::sys::System_bus> {
public:
    // With util::bus::immediate_kind, what is sent to it has arrived when
    // the send returns.
    explicit Bus_client(std::shared_ptr<lyr::msg::sys::System_bus> bus,
                        std::int32_t kind = util::bus::parallel_kind) {
        attach("TEST_CLIENT", std::move(bus), {}, kind);
    }
    ~Bus_client() { detach(); }

    void receive(const lyr::msg::sys::Message_ptr& message) { answers.put(message->message); }

    // A new control message with a bare request of the type.
    static Control_message_safe make_request(pb::controlmessages::v1::MessageType type, int id = 1) {
        auto message = std::make_shared<Control_message_holder>(std::make_shared<pb::controlmessages::v1::MessageBase>());
        auto writer = message->write();
        writer->mutable_request()->set_id(id);
        writer->mutable_request()->set_type(type);
        return message;
    }

    // Sends the request to the service, addressed back to this node, and
    // waits for its answer; empty when none came within 10 s.
    Control_message_safe ask(util::bus::Node_id service, const Control_message_safe& request) {
        const std::size_t before = answers.items().size();
        auto message = std::make_shared<lyr::msg::sys::Message>(request);
        message->broadcast = false;
        message->node_id = node_id();
        lyr::msg::sys::Message_type_extractor::extract(*message);
        if (!send_to(service, message)) return nullptr;
        const auto all = answers.wait_for(before + 1);
        return all.size() > before ? all[before] : nullptr;
    }

    Collector<Control_message_safe> answers;
};

} // namespace tavin::test
