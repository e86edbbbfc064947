/*
 * Builds the RPC part of a response. add_rpc_response appends the entry for one call, and the
 * error functions then add formatted texts to that entry, so a call can collect several errors. A
 * missing recipient is reported in an entry of its own, made without a call to refer to.
 */
#include "tavin/msg/controlmessages/v1/rpc_response.h"

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/RPC.pb.h"

namespace tavin::msg::controlmessages::v1 {

namespace pbc = tavin::pb::controlmessages::v1;

pbc::RPCResponse& add_rpc_response(pbc::ResponseBase& response, const pbc::RPCRequest& request) {
    auto* answer = response.MutableExtension(pbc::RPCResponseMessage::RPCResponse)->add_response();
    // An Id is copied only when present, so an answer to a call without one has its Id unset
    // instead of holding a default value.
    if (request.has_id()) answer->set_id(request.id());
    return *answer;
}

void add_rpc_method_error(pbc::RPCResponse& answer, const std::string& owner, const std::string& method,
                          const std::string& error) {
    answer.add_errors(format(Text::format("%s: Error in RPC method '%s': %s"), owner, method, error).text);
}

void add_rpc_method_exception(pbc::RPCResponse& answer, const std::string& owner, const std::string& method,
                              const std::exception& exception) {
    const char* what = exception.what();
    // Checked before formatting, so the answer gains no error entry when this throws.
    if (what == nullptr) throw_invalid_pointer();
    answer.add_errors(format(Text::format("%s: Exception in RPC method '%s': %s"), owner, method, what).text);
}

void add_rpc_missing_method_error(pbc::RPCResponse& answer, const std::string& owner) {
    answer.add_errors(format(Text::format("%s: No RPC method"), owner).text);
}

// Takes no RPCRequest, so there is no Id to copy: call it once for the whole request, not once per
// call.
void add_rpc_recipient_not_found_error(pbc::ResponseBase& response, const std::string& recipient) {
    auto* answer = response.MutableExtension(pbc::RPCResponseMessage::RPCResponse)->add_response();
    answer->add_errors(format(Text::format("The RPC recipient '%s' could not be located. If the RPC recipient is a "
                                           "component, make sure it matches the component's name in the current "
                                           "pipeline."),
                              recipient)
                           .text);
}

} // namespace tavin::msg::controlmessages::v1
