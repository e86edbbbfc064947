/*
 * Forwards each remote procedure call to one or both target nodes, choosing by the recipient in
 * the request. The target does the work and replies; this node writes a response only when a
 * target cannot be reached and no other handler is still pending.
 */
#include "tavin/lyr/msg/system_v2/pimpl/rpc_node.h"

#include <optional>

#include "tavin/log/entry.h"
#include "tavin/msg/controlmessages/v1/response.h"
#include "tavin/msg/controlmessages/v1/rpc_recipient.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::lyr::msg::system_v2::pimpl {

namespace pbc = tavin::pb::controlmessages::v1;
namespace cm = tavin::msg::controlmessages::v1;

Rpc_node::~Rpc_node() { detach(); }

const std::string& Rpc_node::service_id() {
    static const std::string id = "RPC_SERVICE";
    return id;
}

const std::string& Rpc_node::extension_prefix() {
    static const std::string prefix = "tavin::xtn::";
    return prefix;
}

void Rpc_node::register_on(std::shared_ptr<sys::System_bus> bus) {
    attach(service_id(), std::move(bus), {pbc::REMOTE_PROCEDURE_CALL});
}

void Rpc_node::count_down(const sys::Message_ptr& message, const std::string& target) const {
    log::Entry(log::Severity::Warning)
        .write(format(Text::format("Rpc_node: no %s node takes remote procedure calls."), target));
    // fetch_sub returns the old value. With both targets missing, the first call sees 2 and
    // leaves, the second sees 1 and replies.
    if (message->pending_handlers.fetch_sub(1) != 1) return;
    {
        auto writer = message->message->write();
        cm::answer_with_error(*writer, "No " + target + " node takes remote procedure calls.");
    }
    reply(message);
}

void Rpc_node::receive(const sys::Message_ptr& message) {
    // Answers dispatched by type come back here: they are not calls.
    if (!message || !message->message || message->is_response) return;
    // Kept outside the block so the read lock is released before a target gets the message.
    std::optional<std::string> recipient;
    {
        const auto reader = message->message->read();
        if (!reader->has_request() || reader->has_response()) return;
        recipient = cm::get_rpc_recipient(*reader);
    }
    if (recipient) {
        const bool extension = recipient->starts_with(extension_prefix());
        if (!send_to(extension ? extension_provider_ : scheduler_engine_, message))
            count_down(message, extension ? "extension provider" : "scheduler engine");
        return;
    }
    // Set before either send, because the first target may finish before the second is reached.
    message->pending_handlers = 2;
    if (!send_to(extension_provider_, message)) count_down(message, "extension provider");
    if (!send_to(scheduler_engine_, message)) count_down(message, "scheduler engine");
}

} // namespace tavin::lyr::msg::system_v2::pimpl
