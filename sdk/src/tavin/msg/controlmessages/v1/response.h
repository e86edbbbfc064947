#pragma once
// Answering a request on the message that carries it.
//
// A handler never makes a new message for its answer: it adds the Response
// to the received MessageBase, which keeps its Request, so the reply carries
// both. A responder that cannot do what was asked says so in the response's
// Errors, one ResponseError per failure, so that the client can tell a
// refused request from a successful one.

#include <string_view>

namespace tavin::pb::controlmessages::v1 {
class MessageBase;
class ResponseBase;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// The response of the message. For a pending request it is created with
// ResponseTo = the request's Id and Type = the request's Type; a response
// the message already holds is returned unchanged. Throws
// Control_message_exception for a message that holds neither a request nor
// a response, since there is nothing to answer.
pb::controlmessages::v1::ResponseBase& mutable_response_for_request(pb::controlmessages::v1::MessageBase& message);

// Appends one ResponseError whose Description is the given text.
void add_response_error(pb::controlmessages::v1::ResponseBase& response, std::string_view description);

// Answers the message's request as failed: the response of
// mutable_response_for_request with one more ResponseError holding the text
// of the failure. Throws like mutable_response_for_request.
pb::controlmessages::v1::ResponseBase& answer_with_error(pb::controlmessages::v1::MessageBase& message,
                                                         std::string_view description);

} // namespace tavin::msg::controlmessages::v1
