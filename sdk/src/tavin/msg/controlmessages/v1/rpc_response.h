#pragma once
// Answering remote procedure calls: one RPCResponse per RPCRequest inside
// the response's RPC payload, with the errors of each call in its own
// `errors` list (the ResponseBase itself carries no error for them).

#include <exception>
#include <string>

namespace tavin::pb::controlmessages::v1 {
class ResponseBase;
class RPCRequest;
class RPCResponse;
} // namespace tavin::pb::controlmessages::v1

namespace tavin::msg::controlmessages::v1 {

// Appends an RPCResponse to the response's RPC payload (made when absent),
// with the request's Id when the request has one.
::tavin::pb::controlmessages::v1::RPCResponse& add_rpc_response(::tavin::pb::controlmessages::v1::ResponseBase& response,
                                                       const ::tavin::pb::controlmessages::v1::RPCRequest& request);

// "<owner>: Error in RPC method '<method>': <error>".
void add_rpc_method_error(::tavin::pb::controlmessages::v1::RPCResponse& answer, const std::string& owner,
                          const std::string& method, const std::string& error);

// "<owner>: Exception in RPC method '<method>': <what>". An exception whose
// what() is null throws Invalid_pointer.
void add_rpc_method_exception(::tavin::pb::controlmessages::v1::RPCResponse& answer, const std::string& owner,
                              const std::string& method, const std::exception& exception);

// "<owner>: No RPC method".
void add_rpc_missing_method_error(::tavin::pb::controlmessages::v1::RPCResponse& answer, const std::string& owner);

// Appends an RPCResponse without Id whose only error says that no part of
// the system answers to the recipient's name.
void add_rpc_recipient_not_found_error(::tavin::pb::controlmessages::v1::ResponseBase& response,
                                       const std::string& recipient);

} // namespace tavin::msg::controlmessages::v1
