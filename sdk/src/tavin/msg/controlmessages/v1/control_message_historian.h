#pragma once
// tavin::msg::controlmessages::v1::Control_message_historian: the memory of
// the "control_pipe" that runs from a system to the application. It keeps
// the latest message of each response type and of each event type, so that
// a receiver connecting late still learns the current state; memory stays
// bounded by the number of message types, not by the traffic.
//
// The historian pipe records every message it passes with `add` and replays
// `get_history` to each new receiver; the presentation layer calls `clear`
// when its back-end connection changes. Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "tavin/core/control_message_safe.h"

namespace tavin::msg::controlmessages::v1 {

class Control_message_historian {
public:
    // Records the message under its response type and under each of its
    // event types, with one sequence number. The holder is kept, never
    // changed. Throws Invalid_pointer for an empty pointer.
    void add(const Control_message_safe& message);
    // Forgets everything and restarts the sequence at 0.
    void clear();
    // The recorded messages, each once, in the order they were recorded.
    std::vector<Control_message_safe> get_history() const;
    // The sequence number the next recorded message gets.
    std::uint64_t next_sequence() const;

private:
    struct Entry {
        std::uint64_t sequence;
        Control_message_safe message;
    };

    void compact();

    mutable std::mutex mutex_;  // guards everything below
    std::uint64_t next_sequence_ = 0;
    std::map<std::int32_t, Entry> responses_;  // by response MessageType
    std::map<std::int32_t, Entry> events_;     // by EventType
};

} // namespace tavin::msg::controlmessages::v1
