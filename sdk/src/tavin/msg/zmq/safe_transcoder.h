#pragma once
// tavin::msg::zmq::Safe_transcoder: turns a message holder into one ZeroMQ
// frame and one frame back into a new holder. The frame is the protobuf
// wire encoding of the message and nothing else (no header, no length, no
// further parts), so any peer with the schema reads it.
//
//   Control_message_safe message;
//   if (Safe_transcoder<Control_message_safe>::decode(data, size, message)) ...
//   Safe_transcoder<Control_message_safe>::encode(message, socket);
//
// Cost: decode allocates the message and its holder and parses straight
// from the received buffer; encode takes the holder's shared lock once,
// allocates one ZeroMQ message of exactly the encoded size and serialises
// straight into it. Nothing is copied on the way.
//
// Holder is std::shared_ptr<Reader_writer_safe<T>> with T a generated
// protobuf message (Control_message_safe, Base_type_safe). Both calls are
// stateless and may run on any thread; the socket must be used by this
// thread only, as ZeroMQ requires.

#include <cstddef>
#include <memory>

#include "tavin/core/exception.h"

namespace zmq {
class socket_t;
}

namespace google::protobuf {
class MessageLite;
}

namespace tavin::msg::zmq {

namespace detail {

// Whether the bytes are one complete message (required fields included).
// A size above 2,147,483,647 throws Bad_cast_to.
bool parse_frame(google::protobuf::MessageLite& message, const void* data, std::size_t size);

// Serialises into a new ZeroMQ message of the exact size and sends it with
// no flags. False when the socket answers EAGAIN; an encoded size above
// 2,147,483,647 throws Bad_cast_to, any other ZeroMQ failure zmq::error_t.
// The caller holds the message's lock.
bool send_frame(const google::protobuf::MessageLite& message, ::zmq::socket_t& socket);

} // namespace detail

template <typename Holder>
struct Safe_transcoder {
    using holder_type = Holder;
    using value_type = typename Holder::element_type::value_type;

    // On success stores a new holder of the parsed message in `holder` and
    // answers true; otherwise leaves `holder` alone and answers false.
    [[nodiscard]] static bool decode(const void* data, std::size_t size, Holder& holder) {
        auto message = std::make_shared<value_type>();
        if (!detail::parse_frame(*message, data, size)) return false;
        holder = std::make_shared<typename Holder::element_type>(std::move(message));
        return true;
    }

    // Sends the holder's message as one frame under its shared lock; see
    // detail::send_frame for results and throws. An empty holder throws
    // Invalid_pointer.
    [[nodiscard]] static bool encode(const Holder& holder, ::zmq::socket_t& socket) {
        auto reader = check_pointer(holder)->read();
        return detail::send_frame(*reader, socket);
    }
};

} // namespace tavin::msg::zmq
