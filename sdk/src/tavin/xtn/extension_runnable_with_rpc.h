#pragma once
// tavin::xtn::Extension_runnable_with_rpc: the interface of an extension
// runnable with the service "rpc" that answers remote procedure calls. The
// host reaches it from the Extension_runnable by a dynamic cast.

#include <string>

namespace tavin {
class System_message;
}

namespace tavin::xtn {

class Extension_runnable_with_rpc {
public:
    virtual ~Extension_runnable_with_rpc();

    // The recipient name that remote procedure call requests address; also
    // listed to clients.
    virtual std::string get_rpc_name() = 0;
    // Handles the REMOTE_PROCEDURE_CALL request the message carries and
    // writes the answer into its control message.
    virtual void process_rpc(System_message& message) = 0;
};

} // namespace tavin::xtn
