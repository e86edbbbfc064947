#pragma once
// tavin::util::bus::Simple_path_statistics: the counters of one path (a
// sender node and a receiver node of a bus) within one statistics window:
// how many messages went over it and how many bytes they held.
//
// Size_computer is a callable that gives the size in bytes of a message of
// the bus; the statistics computer calls it once per sent message.

#include <cstdint>

namespace tavin::util::bus {

template <typename Size_computer>
struct Simple_path_statistics {
    using Size_computer_type = Size_computer;

    std::uint32_t message_count = 0;
    std::uint64_t byte_total = 0;

    // Counts one message of the given size.
    void add(std::uint64_t size) noexcept {
        ++message_count;
        byte_total += size;
    }
    // Counts `messages` messages holding `bytes` bytes in all.
    void add(std::uint64_t messages, std::uint64_t bytes) noexcept {
        message_count += static_cast<std::uint32_t>(messages);
        byte_total += bytes;
    }
};

} // namespace tavin::util::bus
