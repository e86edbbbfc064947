/*
 * Gives each new message a timestamp object of its own, which can later be swapped for a fresh or
 * a shared one.
 */
#include "tavin/cmp/message.h"

namespace tavin::cmp {

Message_synchronization_timestamp::Message_synchronization_timestamp()
    : time_(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())) {}

Message::Message() : timestamp_(std::make_shared<const Message_synchronization_timestamp>()) {}

Message::~Message() = default;

std::uint64_t Message::statistics_size() const { return 0; }

const std::string& Message::any_type_id() {
    static const std::string id = "any";
    return id;
}

void Message::renew_synchronization_timestamp() {
    timestamp_ = std::make_shared<const Message_synchronization_timestamp>();
}

// Sharing the pointer keeps the object's identity; two objects with equal times would land in
// different groups of the output cache.
void Message::copy_synchronization_timestamp(const Message& other) noexcept { timestamp_ = other.timestamp_; }

} // namespace tavin::cmp
