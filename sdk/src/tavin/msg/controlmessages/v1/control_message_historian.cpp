/*
 * Remembers the newest message per response type and per event type, and replays them in recording
 * order. Each add stamps all entries of one message with a shared sequence number, which both
 * orders the replay and identifies duplicates. When the counter passes its threshold, the numbers
 * are squeezed together without changing that order.
 */
#include "tavin/msg/controlmessages/v1/control_message_historian.h"

#include <algorithm>
#include <unordered_map>

#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::msg::controlmessages::v1 {

namespace {
// Past this many numbers the sequence is renumbered from 0.
constexpr std::uint64_t compaction_threshold = 1000;
} // namespace

void Control_message_historian::add(const Control_message_safe& message) {
    check_pointer(message);
    std::lock_guard lock(mutex_);
    {
        const auto reader = message->read();
        // Replaces the older entry of this type; the older message remains in the history while
        // another type still refers to it.
        if (reader->has_response()) responses_[reader->response().type()] = Entry{next_sequence_, message};
        for (const auto& event : reader->events()) events_[event.type()] = Entry{next_sequence_, message};
    }
    if (++next_sequence_ > compaction_threshold) compact();
}

// Expects the caller to hold the mutex. Each number becomes its rank among the distinct numbers in
// use: 3, 7, 7 and 1000 become 0, 1, 1 and 2, and the next is 3. Equal numbers must stay equal, or
// one message would be replayed twice.
void Control_message_historian::compact() {
    std::vector<std::uint64_t> in_use;
    for (const auto* table : {&responses_, &events_})
        for (const auto& [type, entry] : *table) in_use.push_back(entry.sequence);
    std::sort(in_use.begin(), in_use.end());
    in_use.erase(std::unique(in_use.begin(), in_use.end()), in_use.end());
    std::unordered_map<std::uint64_t, std::uint64_t> renumbered;
    for (std::uint64_t i = 0; i < in_use.size(); ++i) renumbered.emplace(in_use[i], i);
    for (auto* table : {&responses_, &events_})
        for (auto& [type, entry] : *table) entry.sequence = renumbered.at(entry.sequence);
    next_sequence_ = in_use.size();
}

void Control_message_historian::clear() {
    std::lock_guard lock(mutex_);
    responses_.clear();
    events_.clear();
    next_sequence_ = 0;
}

std::vector<Control_message_safe> Control_message_historian::get_history() const {
    std::map<std::uint64_t, Control_message_safe> by_sequence;
    {
        std::lock_guard lock(mutex_);
        // A message filed under several types has one number, so emplace keeps it once. Ascending
        // order makes a newer event follow any older message that still carries the same event
        // type.
        for (const auto* table : {&responses_, &events_})
            for (const auto& [type, entry] : *table) by_sequence.emplace(entry.sequence, entry.message);
    }
    std::vector<Control_message_safe> history;
    history.reserve(by_sequence.size());
    for (auto& [sequence, message] : by_sequence) history.push_back(std::move(message));
    return history;
}

std::uint64_t Control_message_historian::next_sequence() const {
    std::lock_guard lock(mutex_);
    return next_sequence_;
}

} // namespace tavin::msg::controlmessages::v1
