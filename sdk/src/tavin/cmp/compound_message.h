#pragma once
// A message that groups several messages, keyed by text (the sender's
// instance id). It stores pointers to its parts, never copies.

#include <unordered_map>

#include "tavin/cmp/message.h"

namespace tavin::cmp {

class Compound_message : public Message {
public:
    using Message_map = std::unordered_map<std::string, Message_ptr>;

    Compound_message() = default;

    static const std::string& type_id();
    const std::string& get_type_id() const override { return type_id(); }

    // Stores the message under the key. A null message throws
    // Invalid_pointer; a key already present throws
    // cntr::Map_insertion_failure and keeps the earlier part.
    void add(const std::string& key, Message_ptr message);

    // The part under the key, never null; a missing key throws
    // Message_not_found.
    const Message_ptr& get_message(const std::string& key) const;

    const Message_map& messages() const noexcept { return messages_; }

private:
    Message_map messages_;
};

} // namespace tavin::cmp
