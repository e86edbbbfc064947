#pragma once
// tavin::lyr::msg::sys::pimpl::Serial_service: the server end of the serial
// control link. On the device named by "v2-com-service" it receives HDLC
// frames, each holding one serialized MessageBase, hands each request to
// the serial processor and sends the answer back in one frame, address 0,
// in the order the requests came. Frames that are damaged or whose body
// does not parse get no answer (both logged at Error).
//
// Set up once, by the server node set, and only when the option was given;
// a device that cannot be opened is logged ("Serial-Service init::") and
// leaves the service without a port and without a runnable.
//
// Requests are handled on the pool thread of the port's read completion,
// one at a time: the next read is issued once the answer is written.
// The read path keeps the service's state alive while it runs, so the
// service may go while a request is pending.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/ext/bst/asio/serial_port.h"
#include "tavin/po/option.h"

namespace tavin::run {
class Runnable;
}
namespace tavin::ext::bst::asio {
class Io_service_context;
}

namespace tavin::lyr::msg::sys::pimpl {

class Serial_processor_node;

class Serial_service {
public:
    using Port = ext::bst::asio::Serial_port<ext::bst::asio::Serial_read_buffer>;

    static constexpr unsigned baud_rate = 115200;
    // Pieces of a frame written with one call each.
    static constexpr std::size_t write_piece = 256;
    // How long an answer may wait for a device that takes no bytes (a peer
    // that stopped reading); past it the answer is dropped, logged once at
    // Warning, and the service reads the next request.
    static constexpr std::chrono::milliseconds answer_write_timeout{4000};

    Serial_service();
    ~Serial_service();
    Serial_service(const Serial_service&) = delete;
    Serial_service& operator=(const Serial_service&) = delete;

    // "com-service": the device, read as "v2-com-service"; counts only when
    // given.
    static po::Option<std::string> make_com_service_option();
    po::Option<std::string> com_service_option;

    // When the option was given: opens the port on the pool at 115200 baud
    // and wires transcoder, processor and port. Returns the port's runnable
    // (non-blocking), or null when the option was not given or the port
    // could not be opened (logged at Error). Once only; an empty processor
    // or pool throws Invalid_pointer.
    std::shared_ptr<run::Runnable> set_up(std::shared_ptr<Serial_processor_node> processor,
                                          std::shared_ptr<ext::bst::asio::Io_service_context> pool);

    // The request handler: parses the body, has the processor answer it and
    // sends the answer. The address is not looked at. A body longer than
    // 2147483647 bytes throws Bad_cast_to.
    void handle_frame(std::uint8_t address, const std::uint8_t* body, std::uint32_t length);
    // Writes a frame in pieces of 256 bytes, each completely, within
    // answer_write_timeout. A failed write throws boost::system::system_error
    // "write_some" (logged at Warning first); the rest of the frame is not
    // sent. A frame the device does not take in time is dropped (logged).
    void write_frame(const std::uint8_t* frame, std::uint32_t length);

    // The open port, or null.
    std::shared_ptr<Port> port() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    // Made by the set-up; end first.
    std::vector<Scoped_connection> connections_;
};

} // namespace tavin::lyr::msg::sys::pimpl
