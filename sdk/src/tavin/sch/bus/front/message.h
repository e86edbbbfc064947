#pragma once
// The message of a scheduler engine's front bus: a component message
// written into a scheduler input pipe, with the name of that pipe. The
// front bus carries it synchronously, in the producer's thread, to the
// engine's front node, which admits it to the back bus only while the
// engine runs.

#include <cstdint>
#include <memory>
#include <string_view>

namespace tavin::cmp {
class Message;
}

namespace tavin::sch::bus::front {

struct Message {
    std::shared_ptr<const cmp::Message> message;
    // The name of the scheduler input pipe the message was written into:
    // the pipe's own copy, valid while the delivery runs (the front bus
    // delivers synchronously), so no message copies it on the way in.
    std::string_view pipe_name;
};

// Every message from an input pipe has the one type 0.
enum class Message_type : std::int32_t {
    Input_pipe_message = 0,
};

struct Message_type_extractor {
    Message_type operator()(const Message&) const noexcept { return Message_type::Input_pipe_message; }
};

} // namespace tavin::sch::bus::front
