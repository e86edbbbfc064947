#include "tavin/msg/zmq/safe_transcoder.h"

#include <climits>
#include <cstdint>

#include <google/protobuf/message_lite.h>
#include <zmq.hpp>

#include "tavin/core/exception.h"

namespace tavin::msg::zmq::detail {

bool parse_frame(google::protobuf::MessageLite& message, const void* data, std::size_t size) {
    if (size > static_cast<std::size_t>(INT_MAX)) throw Bad_cast_to();
    // The partial parse and the check apart: ParseFromArray would log every
    // frame a peer gets wrong on standard error.
    return message.ParsePartialFromArray(data, static_cast<int>(size)) && message.IsInitialized();
}

bool send_frame(const google::protobuf::MessageLite& message, ::zmq::socket_t& socket) {
    const std::size_t size = message.ByteSizeLong();
    if (size > static_cast<std::size_t>(INT_MAX)) throw Bad_cast_to();
    ::zmq::message_t frame(size);
    // Sizes were cached by ByteSizeLong just above, under the same lock.
    message.SerializeWithCachedSizesToArray(static_cast<std::uint8_t*>(frame.data()));
    return socket.send(frame, ::zmq::send_flags::none).has_value();
}

} // namespace tavin::msg::zmq::detail
