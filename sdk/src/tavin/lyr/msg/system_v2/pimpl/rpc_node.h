#pragma once
// tavin::lyr::msg::system_v2::pimpl::Rpc_node: "RPC_SERVICE" on the
// server's system bus. It routes REMOTE_PROCEDURE_CALL to the node that
// owns the addressed procedures and never answers a call itself (except
// when a target is missing):
//
//   recipient "tavin::xtn::..."   the extension provider node
//   any other recipient, or ""    the scheduler engine node
//   no recipient                  both, with pending_handlers = 2; the
//                                 last of them to finish replies once
//
// The targets keep the message's sender, so their reply goes to whoever
// asked. Thread-safe after set-up: the target numbers are set before the
// node is registered.

#include <memory>
#include <string>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::lyr::msg::system_v2::pimpl {

class Rpc_node : public sys::Node<Rpc_node, sys::System_bus> {
public:
    ~Rpc_node();

    // "RPC_SERVICE".
    static const std::string& service_id();
    // The recipient prefix of the calls for extensions.
    static const std::string& extension_prefix();

    void set_targets(util::bus::Node_id extension_provider, util::bus::Node_id scheduler_engine) noexcept {
        extension_provider_ = extension_provider;
        scheduler_engine_ = scheduler_engine;
    }
    // Registers the node for REMOTE_PROCEDURE_CALL.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    void receive(const sys::Message_ptr& message);

private:
    // Counts a handler that could not be reached as done; replies with the
    // response when it was the last.
    void count_down(const sys::Message_ptr& message, const std::string& target) const;

    util::bus::Node_id extension_provider_ = 0;
    util::bus::Node_id scheduler_engine_ = 0;
};

} // namespace tavin::lyr::msg::system_v2::pimpl
