#pragma once
// tavin::ext::zmq::Zmq_client: a sending ZeroMQ socket, for one-way use
// (event publisher PUB, discovery answers and network reader sinks PUSH)
// or one request/reply exchange at a time (REQ). One message is one frame,
// made and read by the Transcoder the user names (the protobuf encoding of
// one message: msg::zmq::Safe_transcoder); this layer knows no message form.
//
//   using Requester = Zmq_client<Control_message_safe, msg::zmq::Safe_transcoder<Control_message_safe>,
//                                std::true_type>;
//   Requester client(socket_kind::req, "tcp://host:12345", 250, no_socket_hook(), no_socket_hook());
//   auto answer = client.request(ping, 4000);   // `ping` itself when no answer came
//
// The constructor opens the socket (PUB and PULL bind, the others connect)
// and sleeps for the connect delay. A client whose open failed stays silent
// for good: send() answers false and request() returns the request at
// once; its owner makes a new client to try again. Each client has a
// context of its own with one I/O thread.
//
// Transcoder: `static bool encode(const Holder&, ::zmq::socket_t&)` sends one
// frame, `static bool decode(const void* data, std::size_t size, Holder&)`
// fills a new holder; each false when the message cannot be sent or read.
//
// Threads: send(), request() and open_socket() may come from any thread;
// one mutex serialises them, and request() holds it up to its timeout.
// Cost: send takes that mutex and the message's shared lock once and
// serialises straight into the frame; request adds one poll and one decode
// (answer and holder allocated, parsed in place).

#include <string>
#include <type_traits>
#include <utility>

#include "tavin/ext/zmq/detail/client_socket.h"
#include "tavin/ext/zmq/socket_hook.h"

namespace tavin::ext::zmq {

template <typename Holder, typename Transcoder, typename Request_reply = std::false_type>
class Zmq_client final : public detail::Client_socket {
public:
    Zmq_client(int socket_kind, std::string endpoint, int connect_delay_ms, Socket_hook on_socket_created,
               Socket_hook on_connected)
        : Client_socket(socket_kind, std::move(endpoint), connect_delay_ms, std::move(on_socket_created),
                        std::move(on_connected)) {}

    // Sends the message as one frame. False when not connected or when
    // ZeroMQ answers EAGAIN; other ZeroMQ errors throw zmq::error_t, an
    // empty holder Invalid_pointer.
    [[nodiscard]] bool send(const Holder& message) { return transmit(&write, &message); }

    // Sends the request and waits up to `timeout_ms` for the answer: a new
    // holder with it, or `request` itself when none came (not connected,
    // not sent, timed out, not decoded). Never throws.
    Holder request(const Holder& request, int timeout_ms)
        requires Request_reply::value
    {
        Holder answer;
        return exchange(&write, &request, &read, &answer, timeout_ms) ? answer : request;
    }

private:
    static bool write(const void* message, ::zmq::socket_t& socket) {
        return Transcoder::encode(*static_cast<const Holder*>(message), socket);
    }
    static bool read(void* answer, const void* data, std::size_t size) {
        return Transcoder::decode(data, size, *static_cast<Holder*>(answer));
    }
};

} // namespace tavin::ext::zmq
