#pragma once
// tavin::cmp::Compound_output_message_cache: the Synchronizer's groups of
// messages that stem from one source message. Messages join a group only
// when they share one timestamp object; a group completes when it holds the
// number of input messages. At most `capacity` partly filled groups are
// kept: a new group beyond that evicts the group with the oldest timestamp
// (possibly itself), whose parts are dropped.
//
// Not thread-safe: the Synchronizer uses it under its exclusive processing
// lock.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "tavin/cmp/compound_message.h"

namespace tavin::cmp {

class Compound_output_message_cache {
public:
    Compound_output_message_cache(std::uint32_t number_of_input_messages, std::uint32_t capacity);

    // Adds the message under the sender instance id to the group of its
    // timestamp object; returns the compound message the addition completed,
    // else empty. A sender already present in the group throws
    // cntr::Map_insertion_failure and the group keeps its parts.
    std::shared_ptr<Compound_message> add(const std::string& sender_instance_id, const Message_ptr& message);

    // Drops every group.
    void clear() noexcept { groups_.clear(); }

    std::size_t group_count() const noexcept { return groups_.size(); }
    std::uint32_t number_of_input_messages() const noexcept { return number_of_input_messages_; }
    std::uint32_t capacity() const noexcept { return capacity_; }

private:
    using Timestamp_ptr = std::shared_ptr<const Message_synchronization_timestamp>;

    // By time value, then by object identity, so that distinct timestamp
    // objects of one value stay distinct groups.
    struct Timestamp_order {
        bool operator()(const Timestamp_ptr& a, const Timestamp_ptr& b) const noexcept {
            if (a->time() != b->time()) return a->time() < b->time();
            return std::less<const Message_synchronization_timestamp*>()(a.get(), b.get());
        }
    };

    std::uint32_t number_of_input_messages_;
    std::uint32_t capacity_;
    std::map<Timestamp_ptr, std::shared_ptr<Compound_message>, Timestamp_order> groups_;
};

} // namespace tavin::cmp
