#pragma once
// The tables behind the network choices of readers and writers: network
// behaviours and protocols, each value with its storage key, display name
// and description.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tavin/core/enum_info.h"

namespace tavin::cmp {

enum class Reader_network_behavior : std::int32_t {
    Publish = 0,
    Subscribe = 1,
    Pull = 2,
    Read = 3,
};

enum class Writer_network_behavior : std::int32_t {
    Publish_subscribe_fast = 0,
    Publish_subscribe_slow = 1,
    Request_reply_slow = 2,
    Router_dealer = 3,
    Push = 4,
    Server_fast = 5,
    Server_slow = 6,
    Client_fast = 7,
    Client_slow = 8,
};

enum class Network_protocol : std::int32_t {
    Tcp = 0,
    Udp = 1,
    Ws = 2,
};

// Storage keys; a value outside the table throws std::out_of_range.
const std::string& reader_behavior_key(Reader_network_behavior value);
const std::string& writer_behavior_key(Writer_network_behavior value);
const std::string& protocol_key(Network_protocol value);

std::ostream& operator<<(std::ostream& out, Reader_network_behavior value);
std::istream& operator>>(std::istream& in, Reader_network_behavior& value);
std::ostream& operator<<(std::ostream& out, Writer_network_behavior value);
std::istream& operator>>(std::istream& in, Writer_network_behavior& value);
std::ostream& operator<<(std::ostream& out, Network_protocol value);
std::istream& operator>>(std::istream& in, Network_protocol& value);

} // namespace tavin::cmp

namespace tavin {
template <>
const Enum_info<cmp::Reader_network_behavior>& Enum_info<cmp::Reader_network_behavior>::instance();
template <>
const Enum_info<cmp::Writer_network_behavior>& Enum_info<cmp::Writer_network_behavior>::instance();
template <>
const Enum_info<cmp::Network_protocol>& Enum_info<cmp::Network_protocol>::instance();
} // namespace tavin
