// A UDP datagram on the discovery port: the JSON form of a MessageBase that
// a discoverable system reads, checks and answers. The sender is always an
// address no answer may go to (unspecified, broadcast, multicast or no
// address at all), so the datagram is read and judged in full but nothing
// is ever sent: an answer would open a ZeroMQ connection to whatever port
// the datagram names.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/io_context.hpp>

#include "support/quiet_log.h"
#include "tavin/core/system_version.h"
#include "tavin/net/discover/discoverable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavin;
    fuzz::quiet_log();
    static boost::asio::io_context context;  // never run: datagrams come in here
    static net::discover::Discoverable discoverable(System_version::System_v2_silver_newt, "tcp://127.0.0.1:12345",
                                                    "fuzz-guid", context, std::nullopt, 0);
    static constexpr std::array<const char*, 5> senders{"0.0.0.0", "255.255.255.255", "224.0.0.1", "", "host"};
    if (size == 0) return 0;
    const std::string datagram(reinterpret_cast<const char*>(data) + 1, size - 1);
    discoverable.handle_request(datagram, senders[data[0] % senders.size()]);
    return 0;
}
