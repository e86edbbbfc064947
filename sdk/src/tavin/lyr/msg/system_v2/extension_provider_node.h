#pragma once
// tavin::lyr::msg::system_v2::Extension_provider_node:
// "EXTENSION_PROVIDER_NODE" on the server's system bus. It runs the
// runnables that extensions offer for the server's services and answers
// remote procedure calls for those of them that take calls:
//
//   "system_v2_service"  runnables run from construction to destruction;
//   "pipeline_service"   runnables start on the first NEW_PIPELINE_STATE
//                        RUNNING event and stop (the last started first) on
//                        NEW_PIPELINE_STATE STOPPED;
//   "rpc"                runnables that are xtn::Extension_runnable_with_rpc
//                        answer REMOTE_PROCEDURE_CALL addressed to their
//                        name; a call without recipient is answered with
//                        the "rpc-clients" capabilities listing them.
//
// It gets every published event (the event service delivers them) and the
// calls the RPC node forwards. A call with a recipient is answered at once;
// one without shares its message with the scheduler engine node, and
// whichever of the two brings `pending_handlers` to zero replies. An
// exception of an extension or of the RPC handling is logged at Error and
// becomes a ResponseError holding its text.
//
// Thread-safe: one mutex serialises events and calls, so an extension's
// handler runs while no runnable list changes. The destructor stops the
// pipeline runnables, then the system ones, each group last first.

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tavin/lyr/msg/sys/node.h"
#include "tavin/lyr/msg/sys/system_bus.h"

namespace tavin::run {
class Runnable_runner;
}
namespace tavin::xtn {
class Extension_runnable;
}

namespace tavin::lyr::msg::system_v2 {

class Extension_provider_node : public sys::Node<Extension_provider_node, sys::System_bus> {
public:
    using Runnables = std::vector<std::shared_ptr<xtn::Extension_runnable>>;
    using Runners = std::vector<std::unique_ptr<run::Runnable_runner>>;
    using Predicate = std::function<bool(const xtn::Extension_runnable&)>;
    // Hands out the extension runnables the predicate accepts.
    using Runnable_source = std::function<Runnables(const Predicate&)>;

    // Takes the runnables of the process extension manager's runnable
    // registry (none while no extensions are loaded).
    Extension_provider_node();
    // Takes the runnables of the source; starts the system-service ones.
    explicit Extension_provider_node(Runnable_source source);
    ~Extension_provider_node();

    // "EXTENSION_PROVIDER_NODE".
    static const std::string& service_id();
    // Registers the node with no type; the layer subscribes it to events
    // and the RPC node sends it calls by number.
    void register_on(std::shared_ptr<sys::System_bus> bus);

    void receive(const sys::Message_ptr& message);

    // The first RPC-kind runnable with the "rpc" service and that name.
    static std::shared_ptr<xtn::Extension_runnable> find_rpc_runnable(const std::string& name,
                                                                      const Runnables& runnables);
    // The names of the RPC-kind runnables, system-service ones first.
    std::vector<std::string> collect_rpc_runnable_names() const;
    // How many pipeline-service runnables run.
    std::size_t pipeline_runnable_count() const;

private:
    // Takes the service's runnables from the source and runs them; a
    // failure is logged at Error and leaves the lists empty.
    void create_and_start_runnables(std::string_view service, Runnables& runnables, Runners& runners);
    void stop_pipeline_runnables();
    void on_events(const sys::Message_ptr& message);
    // Answers the call into its message; true when this node replies.
    bool on_call(const sys::Message_ptr& message);

    Runnable_source source_;
    mutable std::mutex mutex_;  // held for each message's whole handling; guards the lists
    Runnables system_runnables_;
    Runners system_runners_;
    Runnables pipeline_runnables_;
    Runners pipeline_runners_;
};

} // namespace tavin::lyr::msg::system_v2
