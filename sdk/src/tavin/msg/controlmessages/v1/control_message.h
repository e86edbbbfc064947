#pragma once
// Reading and writing the envelope of the control protocol, a MessageBase
// that holds at most one request, one response and any number of events.
//
// An absent request or response reads as its default instance, whose Type
// is START_PIPELINE and whose Id is 0; the functions here tell "absent"
// apart from a real START_PIPELINE. None of them locks: a message shared
// between threads is read under its holder's shared lock and written under
// its exclusive lock.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tavin/core/exception.h"

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class RequestBase;
enum MessageType : int;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// Misuse of a control message by the code that builds or answers it.
class Control_message_exception : public Exception {
public:
    explicit Control_message_exception(Text message)
        : Exception("tavin::msg::controlmessages::v1", std::move(message)) {}
};

// The Type of the message's request, or nothing when it has no request (or
// a request whose Type was never set).
std::optional<pb::controlmessages::v1::MessageType> request_type(const pb::controlmessages::v1::MessageBase& message);

// The Type of the message's response, or nothing when it has no response
// (or a response whose Type was never set).
std::optional<pb::controlmessages::v1::MessageType> response_type(const pb::controlmessages::v1::MessageBase& message);

// True for a request that nobody has answered yet: a Request and no Response.
bool is_pending_request(const pb::controlmessages::v1::MessageBase& message);

// Makes the message's request a bare request with the given number and type,
// replacing any request (and its payload) the message held; returns it so
// that the caller can add the payload of that type.
pb::controlmessages::v1::RequestBase& set_request(pb::controlmessages::v1::MessageBase& message, std::int32_t id,
                                                  pb::controlmessages::v1::MessageType type);

// The bytes of the message in the protobuf binary form. Required fields are
// not checked on writing: the sender is responsible for setting them.
std::string serialize_message(const pb::controlmessages::v1::MessageBase& message);

// Parses one frame into the message. False when the bytes are malformed or
// when a required field is missing at any depth (the receiver drops such a
// frame); the message is then unspecified. Zero bytes are an empty message.
[[nodiscard]] bool parse_message(std::string_view bytes, pb::controlmessages::v1::MessageBase& message);

} // namespace tavin::msg::controlmessages::v1
