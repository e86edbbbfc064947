/*
 * Sends real loopback datagrams to a Generic_udp_server and collects what its signal delivers, to
 * show that an overlong datagram or a throwing slot does not end the receiving. A second test
 * shows that a port already in use is reported by the constructor.
 */
#include "tavin/net/services/generic_udp_server.h"

#include <memory>
#include <stdexcept>

#include <boost/asio/post.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/system/system_error.hpp>
#include <gtest/gtest.h>

#include "support/collector.h"
#include "support/network_namespace.h"
#include "support/running_io_context.h"

namespace tavin::net::services {
namespace {

namespace ip = boost::asio::ip;

// The send is synchronous, so this private context never has to run. Source port 0 lets the system
// pick a free one.
void send_datagram(const std::string& text, std::uint16_t port) {
    boost::asio::io_context context;
    ip::udp::socket socket(context, ip::udp::endpoint(ip::address_v4::loopback(), 0));
    socket.send_to(boost::asio::buffer(text), ip::udp::endpoint(ip::address_v4::loopback(), port));
}

TEST(GenericUdpServer, CutsLongDatagramsAndKeepsListening) {
    TAVIN_IN_NETWORK_NAMESPACE();
    test::Collector<std::pair<std::string, std::string>> datagrams;
    test::Running_io_context running;
    // Port 0 asks the system for a free port, which server.port() then reports.
    auto& server = running.hold(std::make_unique<Generic_udp_server>(running.context, 0));
    server.datagram_signal().connect(
        [&](const std::string& datagram, const std::string& sender) { datagrams.put({datagram, sender}); });
    // A slot that throws does not stop the receiving.
    server.datagram_signal().connect([](const std::string&, const std::string&) { throw std::runtime_error("x"); });
    // The socket is already bound, so datagrams sent before start_receive has run wait in its
    // buffer.
    boost::asio::post(running.context, [&] { server.start_receive(); });
    send_datagram(std::string(5000, 'x'), server.port());
    send_datagram("hello", server.port());
    const auto got = datagrams.wait_for(2);
    ASSERT_EQ(got.size(), 2u);
    // The rest of the 5000 bytes is dropped and not delivered as a datagram of its own, since the
    // next entry is already "hello".
    EXPECT_EQ(got[0].first, std::string(Generic_udp_server::buffer_size, 'x'));
    EXPECT_EQ(got[0].second, "127.0.0.1");
    EXPECT_EQ(got[1].first, "hello");
}

TEST(GenericUdpServer, TakenPortThrows) {
    TAVIN_IN_NETWORK_NAMESPACE();
    boost::asio::io_context context;
    Generic_udp_server first(context, 0);
    EXPECT_THROW(Generic_udp_server(context, first.port()), boost::system::system_error);
}

} // namespace
} // namespace tavin::net::services
