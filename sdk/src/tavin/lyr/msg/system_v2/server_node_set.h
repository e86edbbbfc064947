#pragma once
// tavin::lyr::msg::system_v2::Server_node_set: what a server layer holds:
// one slot per service node, the event service, the request processors
// with their REP server and bridges, and the wiring between them. A slot is
// filled by `create_server_nodes` once its prerequisites are, and is never
// emptied before the set goes.
//
// The road of a request (SET_PIPELINE, say), with the files it crosses:
//   REP socket loop          ext/zmq/zmq_server.h, ext/zmq/detail/server_loop.cpp
//   request processor        lyr/msg/sys/pimpl/network_processor_node.cpp
//     (one request at a time; waits for the answer up to its type's timeout)
//   router bus -> bridge     lyr/msg/sys/pimpl/bus_bridge.cpp   (bus hop 1)
//   system bus, by type      lyr/msg/sys/system_bus.h           (bus hop 2, posted to the pool)
//   the service node below   (it answers in the same control message)
//   system bus -> bridge     back to the processor              (bus hop 3)
// A serial request takes the same road from lyr/msg/sys/pimpl/serial_service.cpp
// through the serial processor and its bridge.
//
// Request type                   -> node (slot)           file under lyr/msg/
//   SET_PIPELINE, GET_PIPELINE, START_PIPELINE, STOP_PIPELINE,
//   GET_RUNNING_STATE, GET_OUTPUT_CATALOG, GET_CONNECTION_STATISTICS,
//   START_RECORDING, PAUSE_RECORDING, STOP_RECORDING
//                                -> scheduler engine      system_v2/scheduler_engine_node.cpp
//   LOAD_COMPONENTS, LIST_PIPELINE_COMPONENTS
//                                -> component manager     system_v2/component_manager_node.cpp
//   LOAD_COMPONENTS (again), DISCOVER_DEVICES
//                                -> device discovery      system_v2/pimpl/device_discovery_node.cpp
//   LIST_DIRECTORY_CONTENTS      -> file system           system_v2/file_system_manager_node.cpp
//   GET_DATA_CONTENT, SET_DATA_CONTENT
//                                -> data content          system_v2/pimpl/data_content_node.cpp
//   GET_SYSTEM_CATALOG           -> system catalog        system_v2/pimpl/system_catalog_node.cpp
//   GENERATE_KEYPAIR, GET_SYSTEM_GUID, GET_SERVICES
//                                -> easy requests         system_v2/pimpl/easy_requests_node.cpp
//   PERSIST_PIPELINE             -> start-up options      system_v2/pimpl/state_dependent_program_options_node.cpp
//   DISCOVER_SYSTEMS             -> event service         system_v2/pimpl/events_service.cpp
//   REMOTE_PROCEDURE_CALL        -> RPC                   system_v2/pimpl/rpc_node.cpp, which hands it
//                                   to the extension provider (system_v2/extension_provider_node.cpp)
//                                   and the scheduler engine; the last of the two to finish answers
//   PING                         -> ping                  sys/pimpl/ping_service_node.cpp
// Events (NEW_PIPELINE_STATE, COMPONENT_PROPERTIES_LOADED, data content
// changes, discovered devices, ...) go from the nodes' event signals to the
// event service, which publishes them on the PUB socket.
//
// One attempt (`create_server_nodes`) walks the slots in order, making each
// whose prerequisites are filled and reading its options (layer prefix)
// right after making it; a slot that waits for a later one is made by the
// next attempt. The scheduler engine comes after the start-up options node
// that needs it, so a complete set-up takes two attempts.
//
// Not thread-safe: made and filled on the set-up thread, before any of its
// runnables runs. Members go in reverse order: the wiring first, then the
// bridges and processors, then the service nodes, the event service last
// but one.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tavin/core/signal.h"
#include "tavin/ext/zmq/zmq_server.h"
#include "tavin/lyr/msg/sys/pimpl/bus_bridge.h"
#include "tavin/lyr/msg/sys/pimpl/discoverable_system_node.h"
#include "tavin/lyr/msg/sys/pimpl/layer_event.h"
#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"
#include "tavin/lyr/msg/sys/pimpl/ping_service_node.h"
#include "tavin/lyr/msg/sys/pimpl/serial_processor_node.h"
#include "tavin/lyr/msg/sys/pimpl/serial_service.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/sys/system_bus.h"
#include "tavin/lyr/msg/system_v2/component_manager_node.h"
#include "tavin/lyr/msg/system_v2/extension_provider_node.h"
#include "tavin/lyr/msg/system_v2/file_system_manager_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/data_content_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/device_discovery_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/easy_requests_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/events_service.h"
#include "tavin/lyr/msg/system_v2/pimpl/rpc_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/state_dependent_program_options_node.h"
#include "tavin/lyr/msg/system_v2/pimpl/system_catalog_node.h"
#include "tavin/lyr/msg/system_v2/scheduler_engine_node.h"
#include "tavin/msg/zmq/safe_transcoder.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::run {
class Runnable;
}

namespace tavin::lyr::msg::system_v2 {

// The control-protocol server: a REP socket whose requests go through the
// network processor.
using Rep_server = ext::zmq::Zmq_server<Control_message_safe, sys::pimpl::Network_processor_node,
                                        tavin::msg::zmq::Safe_transcoder<Control_message_safe>>;

enum class Server_slot : int {
    Discoverable = 0,
    Event_service,
    Start_up_options,
    Component_manager,
    Scheduler_engine,
    Device_discovery,
    File_system,
    Data_content,
    System_catalog,
    Easy_requests,
    Extension_provider,
    Rpc,
    Ping,
    Network_processor,
    Rep_server,
    Network_bridge,
    Serial_processor,
    Serial_service,
    Serial_bridge,
};
inline constexpr int server_slot_count = 19;

// What the layer gives the node set.
struct Server_inputs {
    std::shared_ptr<sys::System_bus> bus;
    std::string prefix;
    std::string control_url;
    std::string system_guid;
    // GENERATE_KEYPAIR's key pairs; none: such requests get an error.
    pimpl::Easy_requests_node::Key_pair_generator generate_key_pair;
    Signal<void(sys::pimpl::Layer_event)>* layer_events = nullptr;
    std::function<std::shared_ptr<sys::Router_bus>()> make_router_bus;
    sys::Request_timeouts timeouts = sys::Request_timeouts::defaults();
    // Called on the REP server's thread each time it has bound, with the
    // control address it serves (`control_url` with the port it got).
    std::function<void(const std::string&)> on_control_bound;
};

struct Server_node_set {
    Server_node_set();
    ~Server_node_set();
    Server_node_set(const Server_node_set&) = delete;
    Server_node_set& operator=(const Server_node_set&) = delete;

    bool filled(Server_slot slot) const;
    // The slot's name in log texts ("start-up options").
    static const char* slot_name(Server_slot slot);
    // The names of the empty slots, in slot order.
    std::vector<std::string> empty_slots() const;

    std::shared_ptr<sys::pimpl::Discoverable_system_node> discoverable;
    std::unique_ptr<pimpl::Events_service> event_service;
    std::unique_ptr<pimpl::State_dependent_program_options_node> start_up_options;
    std::unique_ptr<Component_manager_node> component_manager;
    std::unique_ptr<Scheduler_engine_node> scheduler_engine;
    std::unique_ptr<pimpl::Device_discovery_node> device_discovery;
    std::unique_ptr<File_system_manager_node> file_system;
    std::unique_ptr<pimpl::Data_content_node> data_content;
    std::unique_ptr<pimpl::System_catalog_node> system_catalog;
    std::unique_ptr<pimpl::Easy_requests_node> easy_requests;
    std::unique_ptr<Extension_provider_node> extension_provider;
    std::unique_ptr<pimpl::Rpc_node> rpc;
    std::unique_ptr<sys::pimpl::Ping_service_node> ping;
    std::shared_ptr<sys::pimpl::Network_processor_node> network_processor;
    std::shared_ptr<Rep_server> rep_server;
    std::unique_ptr<sys::pimpl::Bus_bridge> network_bridge;
    std::shared_ptr<sys::pimpl::Serial_processor_node> serial_processor;
    std::unique_ptr<sys::pimpl::Serial_service> serial_service;
    std::unique_ptr<sys::pimpl::Bus_bridge> serial_bridge;
    // Events and layer events wired between the nodes.
    std::vector<Scoped_connection> connections;
};

// One attempt over the slots (see above); appends the runnables of what it
// makes and returns whether every slot is filled. Exceptions leave at once;
// what was made stays in its slot.
bool create_server_nodes(Server_node_set& set, const Server_inputs& inputs,
                         std::vector<std::shared_ptr<run::Runnable>>& runnables);

} // namespace tavin::lyr::msg::system_v2
