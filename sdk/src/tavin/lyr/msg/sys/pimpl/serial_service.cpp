/*
 * Serves control requests that arrive over a serial port. Bytes from the port go into the HDLC
 * transcoder; each decoded frame reaches handle_frame, which parses it, waits for the processor's
 * answer and encodes that; the encoded frame reaches write_frame, which writes it to the port.
 * set_up makes the port, connects these steps and returns the runnable that drives the port. The
 * steps share one State object, which outlives the service for as long as a read is running.
 */
#include "tavin/lyr/msg/sys/pimpl/serial_service.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include <boost/asio/error.hpp>
#include <boost/system/system_error.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/pimpl/serial_processor_node.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/ptc/tvs/hdlc_transcoder.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_wrapper_with_type.h"

namespace tavin::lyr::msg::sys::pimpl {

namespace {

// Swallows every exception, because it is called from catch blocks, where a failed log write would
// otherwise replace the error being handled.
void log_line(log::Severity severity, const std::string& text) noexcept {
    try {
        log::Entry(severity).write(Text(text));
    } catch (...) {
    }
}

} // namespace

// What the read path uses; it holds this (not the service) while it runs.
struct Serial_service::State {
    std::shared_ptr<Serial_processor_node> processor;
    std::shared_ptr<Port> port;
    ptc::tvs::Hdlc_transcoder transcoder;

    void handle_frame(const std::uint8_t* body, std::uint32_t length) {
        cast_to<std::int32_t>(length);
        Control_message_safe request;
        // A body that does not parse is logged and dropped without an answer, so the peer has to
        // rely on its own timeout.
        if (!tavin::msg::zmq::Safe_transcoder<Control_message_safe>::decode(body, length, request)) {
            log_line(log::Severity::Error, "Serial-Service Could not Control_message_safe.");
            return;
        }
        // Blocks for up to the timeout of the request type. After a timeout, or while the
        // processor is not bridged, the result is the request itself, which is then encoded and
        // sent back like an answer.
        const Control_message_safe answer = check_pointer(processor)->process(request);
        if (!answer) return;
        std::vector<std::uint8_t> bytes;
        {
            auto reader = answer->read();
            // ByteSizeLong has to come first: it caches the sizes that
            // SerializeWithCachedSizesToArray relies on. One reader covers both calls, so the
            // message cannot change in between, and it is released before the possibly slow write.
            bytes.resize(cast_to<std::size_t>(cast_to<std::int32_t>(reader->ByteSizeLong())));
            reader->SerializeWithCachedSizesToArray(bytes.data());
        }
        // Address 0 is the one for requests and their answers. The finished frame comes out
        // through the encoded signal, which set_up connects to write_frame.
        transcoder.encode(0, bytes.data(), bytes.size());
    }

    void write_frame(const std::uint8_t* frame, std::uint32_t length) {
        // One deadline for the whole answer: a peer that stops reading
        // costs the service that long, once per answer.
        const auto deadline = std::chrono::steady_clock::now() + answer_write_timeout;
        try {
            const auto& device = check_pointer(port);
            // If write_piece were 64, a frame of 150 bytes would go out as pieces of 64, 64 and
            // 22.
            for (std::size_t offset = 0; offset < length; offset += write_piece) {
                // Each piece whole: a short write goes on where it stopped.
                const std::size_t piece = std::min<std::size_t>(write_piece, length - offset);
                for (std::size_t done = 0; done < piece;) {
                    const std::size_t written = device->write_some(frame + offset + done, piece - done, deadline);
                    // A write that takes nothing would leave done unchanged and the loop would
                    // never end, so it is turned into an end-of-file error.
                    if (written == 0)
                        throw boost::system::system_error(boost::asio::error::eof, "write_some");
                    done += written;
                }
            }
        } catch (const boost::system::system_error& e) {
            // Only a timeout is absorbed: the rest of the frame is given up and the call returns
            // normally, so later requests can still be served. Other errors are logged and passed
            // on to the caller.
            if (e.code() != boost::asio::error::timed_out) {
                log_line(log::Severity::Warning, std::string("Serial-Service ") + e.what());
                throw;
            }
            log_line(log::Severity::Warning, "Serial-Service answer dropped: the device took no more of it within " +
                                                 std::to_string(answer_write_timeout.count()) + " ms.");
        } catch (const std::exception& e) {
            log_line(log::Severity::Warning, std::string("Serial-Service ") + e.what());
            throw;
        }
    }
};

Serial_service::Serial_service() : com_service_option(make_com_service_option()), state_(std::make_shared<State>()) {}

Serial_service::~Serial_service() = default;

po::Option<std::string> Serial_service::make_com_service_option() {
    po::Option<std::string> option{
        "com-service", "", Text("Provide the COM port for the message service. (/dev/ttyACM0 or COM5 for example.)")};
    option.no_default = true;
    return option;
}

// Null means either that the option was not given, which logs nothing, or that the setup failed,
// which logs an Error. A null processor or a second call after a successful one throws instead, as
// those checks stand before the try block.
std::shared_ptr<run::Runnable> Serial_service::set_up(std::shared_ptr<Serial_processor_node> processor,
                                                      std::shared_ptr<ext::bst::asio::Io_service_context> pool) {
    if (!com_service_option.is_set) return nullptr;
    check_pointer(processor);
    if (state_->port) throw Exception("tavin::lyr::msg::sys::pimpl", Text("Serial service already set up."));
    try {
        auto port = std::make_shared<Port>(std::move(pool), com_service_option.value, baud_rate);
        // The transcoder's slots capture a raw pointer because the transcoder is a member of
        // State: a shared pointer held there would make State keep itself alive for good.
        State* state = state_.get();
        state->processor = std::move(processor);
        state->port = port;
        connections_.emplace_back(state->transcoder.error_signal().connect([](ptc::tvs::Hdlc_transcoder::Error error) {
            log_line(log::Severity::Error, error == ptc::tvs::Hdlc_transcoder::Error::Decode
                                               ? "Serial-Service HDLC could not decode message"
                                               : "Serial-Service  HDLC could not encode message");
        }));
        connections_.emplace_back(state->transcoder.decoded_signal().connect(
            [state](std::uint8_t, const std::uint8_t* body, std::uint32_t length) { state->handle_frame(body, length); }));
        connections_.emplace_back(state->transcoder.encoded_signal().connect(
            [state](const std::uint8_t* frame, std::uint32_t length) { state->write_frame(frame, length); }));
        Port::Data_signal::Slot_type reader(
            [state](const std::uint8_t* data, std::size_t length) { state->transcoder.decode(data, length); });
        // Tracking holds State during a call of this slot and disables the slot once State is
        // gone, which is what makes the raw pointers valid along the whole chain.
        reader.track(state_);
        // Connected last, so no bytes arrive before the decoding and writing steps are in place.
        connections_.emplace_back(port->data_signal().connect(std::move(reader)));
        return std::make_shared<run::Runnable_wrapper_with_type<Port, run::Runnable::non_blocking>>(port);
    } catch (const std::exception& e) {
        // Undoes the partial wiring. With the port empty again, a later set_up passes the
        // already-set-up check and can try anew.
        connections_.clear();
        state_->port.reset();
        log_line(log::Severity::Error, std::string("Serial-Service init::") + e.what());
        return nullptr;
    }
}

// The first argument is ignored here, as it is in the decoded slot: a frame is treated as a
// request whatever that value is.
void Serial_service::handle_frame(std::uint8_t, const std::uint8_t* body, std::uint32_t length) {
    state_->handle_frame(body, length);
}

void Serial_service::write_frame(const std::uint8_t* frame, std::uint32_t length) {
    state_->write_frame(frame, length);
}

// Null before a successful set_up, and again after a failed one.
std::shared_ptr<Serial_service::Port> Serial_service::port() const { return state_->port; }

} // namespace tavin::lyr::msg::sys::pimpl
