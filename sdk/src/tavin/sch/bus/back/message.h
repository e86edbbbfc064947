#pragma once
// The message of a scheduler engine's back bus: a component message with
// the instance id of its sender (the sending component, or the scheduler
// input pipe's name for messages entering from an input pipe). Back-bus
// deliveries go to explicit receiver ids, so the type is never looked at.

#include <cstdint>
#include <memory>
#include <string>

namespace tavin::cmp {
class Message;
}

namespace tavin::sch::bus::back {

struct Message {
    std::shared_ptr<const cmp::Message> message;
    std::string sender_instance_id;
};

enum class Message_type : std::int32_t {
    Component_message = 0,
};

struct Message_type_extractor {
    Message_type operator()(const Message&) const noexcept { return Message_type::Component_message; }
};

} // namespace tavin::sch::bus::back
