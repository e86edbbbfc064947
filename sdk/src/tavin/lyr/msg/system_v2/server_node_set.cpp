/*
 * Fills a server's set of service nodes slot by slot and collects the runnables that some of them
 * need. create_server_nodes walks a table that gives each slot its maker and the slots it depends
 * on. A typical maker constructs the node, loads its options, registers it on the message bus and
 * then hands it to the set. Nodes with an event signal are wired to the event service, and the
 * network and serial processors reach the main bus through bridges. One pass does not fill a new
 * set, so the call has to be repeated while it returns false.
 */
#include "tavin/lyr/msg/system_v2/server_node_set.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <type_traits>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "tavin/lyr/msg/system_v2/detail/option_values.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/msg/sys/service_addresses.h"
#include "tavin/msg/controlmessages/v1/events_url.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "tavin/util/app/application_info_singleton.h"
#include "tavin/util/rec/recording_manager.h"
#include "tavin/util/rec/recording_manager_singleton.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::msg::system_v2 {

namespace {

using Runnables = std::vector<std::shared_ptr<run::Runnable>>;

// Each processor's bridge gets a name of its own.
std::string make_bridge_name() {
    // A Boost random generator must not be shared between threads without a lock, so each thread
    // has its own.
    thread_local boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

// The runnable of the process's recording manager, once it is one.
template <typename Manager>
std::shared_ptr<run::Runnable> recording_runnable(const std::shared_ptr<Manager>& manager) {
    // The test has to be `if constexpr` in a template: the branch not taken is discarded, so a
    // manager type that does not derive from Runnable still compiles and gives null.
    if constexpr (std::is_base_of_v<run::Runnable, Manager>)
        return manager;
    else
        return nullptr;
}

// Joins a processor to the main bus through a router bus made for it alone. The steps depend on
// each other: attaching to the router bus yields the receiver that the bridge is built with, and
// only the finished bridge has the router node id that the processor needs as its target.
std::unique_ptr<sys::pimpl::Bus_bridge> bridge_processor(sys::pimpl::Network_processor_node& processor,
                                                         const Server_inputs& inputs) {
    const std::string name = make_bridge_name();
    auto router_bus = inputs.make_router_bus();
    const auto receiver = processor.attach(router_bus);
    auto bridge = std::make_unique<sys::pimpl::Bus_bridge>(
        sys::pimpl::bridge_buses(name, receiver, router_bus, inputs.bus));
    processor.set_target(bridge->router_node->node_id());
    return bridge;
}

} // namespace

Server_node_set::Server_node_set() = default;
Server_node_set::~Server_node_set() = default;

// The switch has no default, so compilers can warn when a new slot has no case here. A slot
// without a case would count as empty for ever, and create_server_nodes would make it again on
// each call and never return true.
bool Server_node_set::filled(Server_slot slot) const {
    switch (slot) {
    case Server_slot::Discoverable: return discoverable != nullptr;
    case Server_slot::Event_service: return event_service != nullptr;
    case Server_slot::Start_up_options: return start_up_options != nullptr;
    case Server_slot::Component_manager: return component_manager != nullptr;
    case Server_slot::Scheduler_engine: return scheduler_engine != nullptr;
    case Server_slot::Device_discovery: return device_discovery != nullptr;
    case Server_slot::File_system: return file_system != nullptr;
    case Server_slot::Data_content: return data_content != nullptr;
    case Server_slot::System_catalog: return system_catalog != nullptr;
    case Server_slot::Easy_requests: return easy_requests != nullptr;
    case Server_slot::Extension_provider: return extension_provider != nullptr;
    case Server_slot::Rpc: return rpc != nullptr;
    case Server_slot::Ping: return ping != nullptr;
    case Server_slot::Network_processor: return network_processor != nullptr;
    case Server_slot::Rep_server: return rep_server != nullptr;
    case Server_slot::Network_bridge: return network_bridge != nullptr;
    case Server_slot::Serial_processor: return serial_processor != nullptr;
    case Server_slot::Serial_service: return serial_service != nullptr;
    case Server_slot::Serial_bridge: return serial_bridge != nullptr;
    }
    return false;
}

const char* Server_node_set::slot_name(Server_slot slot) {
    // The names stand in the order of the Server_slot numbers. A slot added without a name leaves
    // a null pointer at the end of the array, from which empty_slots would then construct a
    // string.
    static constexpr std::array<const char*, server_slot_count> names = {
        "discoverable",       "event service", "start-up options", "component manager", "scheduler engine",
        "device discovery",   "file system",   "data content",     "system catalog",    "easy requests",
        "extension provider", "RPC",           "ping",             "network processor", "REP server",
        "network bridge",     "serial processor", "serial service", "serial bridge"};
    // at() throws std::out_of_range for a number past the table; a negative one becomes a huge
    // index and throws too.
    return names.at(static_cast<std::size_t>(slot));
}

std::vector<std::string> Server_node_set::empty_slots() const {
    std::vector<std::string> names;
    // Relies on the slots being numbered from 0 without gaps up to server_slot_count.
    for (int i = 0; i < server_slot_count; ++i)
        if (!filled(static_cast<Server_slot>(i))) names.emplace_back(slot_name(static_cast<Server_slot>(i)));
    return names;
}

namespace {

// What one slot's maker works with.
struct Slot_context {
    Server_node_set& set;
    const Server_inputs& inputs;
    Runnables& runnables;
};

// A node's events go out through the event service.
template <typename Event_signal>
void publish_events_of(Server_node_set& set, Event_signal& signal) {
    // The raw pointer is taken now and used at each event, so the event service must already be in
    // its slot and must stay there while the connection lives. That is why each maker that calls
    // this lists Event_service among its needs.
    auto* events = set.event_service.get();
    set.connections.emplace_back(signal.connect([events](const Control_message_safe& message) { events->publish(message); }));
}

// Runs only when discovery is on.
void make_discoverable(Slot_context& c) {
    // Shared, because the runnable below holds the node as well as the set.
    auto node = std::make_shared<sys::pimpl::Discoverable_system_node>();
    node->load_options(c.inputs.prefix);
    node->set_control_url(c.inputs.control_url);
    node->set_system_guid(c.inputs.system_guid);
    if (node->discovery_enabled()) {
        log::Entry(log::Severity::Debug).write(Text("Discoverability requested"));
        c.runnables.push_back(
            std::make_shared<run::Runnable_wrapper_with_type<sys::pimpl::Discoverable_system_node, run::Runnable::blocking>>(
                node));
    } else {
        log::Entry(log::Severity::Debug).write(Text("Discoverability not requested"));
    }
    // Stored even when discovery is off: an empty slot would keep create_server_nodes from ever
    // returning true.
    c.set.discoverable = std::move(node);
}

void make_event_service(Slot_context& c) {
    auto node = std::make_unique<pimpl::Events_service>();
    node->log_events_option.load(c.inputs.prefix);
    // On any port the REP server's bind decides the events port.
    if (!sys::asks_for_any_port(c.inputs.control_url))
        node->set_publisher(tavin::msg::controlmessages::v1::events_url(util::Uri_parser(c.inputs.control_url)));
    node->register_on(c.inputs.bus);
    node->install_log_forwarding();
    c.set.event_service = std::move(node);
}

// Nothing here touches the scheduler engine, though the slot table asks for it: the need ensures
// that the engine is registered on the bus before the start-up pipeline is prepared.
void make_start_up_options(Slot_context& c) {
    const std::string& prefix = c.inputs.prefix;
    auto node = std::make_unique<pimpl::State_dependent_program_options_node>();
    node->pipeline_option.load(prefix);
    node->start_option.load(prefix);
    detail::load(node->delay_option, prefix, detail::Duration_rule::nonnegative);
    node->persistent_option.load(prefix);
    // Comes after the options are loaded and before the node is registered, so the bus cannot
    // deliver a request to a node that is still being prepared.
    node->prepare_start_up_pipeline(*c.set.event_service);
    node->register_on(c.inputs.bus);
    c.set.start_up_options = std::move(node);
}

void make_component_manager(Slot_context& c) {
    auto node = std::make_unique<Component_manager_node>();
    node->search_path_option.load(c.inputs.prefix);
    node->unrestricted_load_option.load(c.inputs.prefix);
    // Connected before the plug-ins are loaded, so events the node emits during loading already
    // reach the event service.
    publish_events_of(c.set, node->event_signal());
    node->register_on(c.inputs.bus);
    const auto paths = node->get_search_paths();
    if (!paths.empty()) node->load_plugins(paths);
    c.set.component_manager = std::move(node);
}

void make_scheduler_engine(Slot_context& c) {
    const std::string& prefix = c.inputs.prefix;
    auto node = std::make_unique<Scheduler_engine_node>();
    // The options are loaded before the node is on the bus, so no request is handled with the
    // defaults in place of configured values.
    node->synchronous_option.load(prefix);
    node->statistics_option.load(prefix);
    detail::load(node->interval_option, prefix);
    node->store_option.load(prefix);
    node->register_on(c.inputs.bus);
    publish_events_of(c.set, node->event_signal());
    // The layer event handler keeps this raw pointer. It stays valid when the unique_ptr moves
    // into the set, as the node itself does not move.
    auto* engine = node.get();
    if (c.inputs.layer_events)
        c.set.connections.emplace_back(
            c.inputs.layer_events->connect([engine](sys::pimpl::Layer_event event) { engine->on_layer_event(event); }));
    if (auto runnable = recording_runnable(util::rec::Recording_manager_singleton::instance())) c.runnables.push_back(runnable);
    c.set.scheduler_engine = std::move(node);
}

// After the component manager, whose plug-ins bring discoverers.
void make_device_discovery(Slot_context& c) {
    auto node = std::make_unique<pimpl::Device_discovery_node>();
    detail::load(node->cache_age_option, c.inputs.prefix);
    // Loading only fills the option record; this separate step hands the value to the node and so
    // has to follow the load.
    node->apply_cache_age_option();
    publish_events_of(c.set, node->event_signal());
    node->register_on(c.inputs.bus);
    c.set.device_discovery = std::move(node);
}

void make_file_system(Slot_context& c) {
    auto node = std::make_unique<File_system_manager_node>(util::app::Application_info_singleton::instance());
    node->register_on(c.inputs.bus);
    c.set.file_system = std::move(node);
}

void make_data_content(Slot_context& c) {
    auto node = std::make_unique<pimpl::Data_content_node>(util::app::Application_info_singleton::instance());
    node->data_content_option.load(c.inputs.prefix);
    node->register_on(c.inputs.bus);
    publish_events_of(c.set, node->change_signal());
    c.set.data_content = std::move(node);
}

void make_system_catalog(Slot_context& c) {
    auto node = std::make_unique<pimpl::System_catalog_node>();
    node->register_on(c.inputs.bus);
    c.set.system_catalog = std::move(node);
}

void make_easy_requests(Slot_context& c) {
    auto node = std::make_unique<pimpl::Easy_requests_node>();
    node->load_options(c.inputs.prefix);
    node->set_system_guid(c.inputs.system_guid);
    node->set_key_pair_generator(c.inputs.generate_key_pair);
    // Built after the system GUID and the key pair generator are set, and before registration, so
    // a request from the bus finds the list in place.
    node->build_services_list();
    node->register_on(c.inputs.bus);
    c.set.easy_requests = std::move(node);
}

void make_extension_provider(Slot_context& c) {
    auto node = std::make_unique<Extension_provider_node>();
    node->register_on(c.inputs.bus);
    // The node is on the bus before the event service learns its id, so events are not addressed
    // to a receiver the bus does not know.
    c.set.event_service->add_event_receiver(node->node_id());
    c.set.extension_provider = std::move(node);
}

void make_rpc(Slot_context& c) {
    auto node = std::make_unique<pimpl::Rpc_node>();
    // Both ids are read through the set's pointers, so the extension provider and the scheduler
    // engine must exist first. The node gets ids, not pointers, and owns neither target.
    node->set_targets(c.set.extension_provider->node_id(), c.set.scheduler_engine->node_id());
    node->register_on(c.inputs.bus);
    c.set.rpc = std::move(node);
}

void make_ping(Slot_context& c) {
    auto node = std::make_unique<sys::pimpl::Ping_service_node>();
    node->register_on(c.inputs.bus);
    c.set.ping = std::move(node);
}

void make_network_processor(Slot_context& c) {
    // Shared with the REP server, which is constructed with it. The bus side is attached later, by
    // make_network_bridge.
    c.set.network_processor = std::make_shared<sys::pimpl::Network_processor_node>(c.inputs.timeouts);
}

// Reports each bind of the REP server. On any port (port 0) the events
// publisher then binds the next port, as clients derive it; when that one
// is taken the cycle fails and the next bind gets another pair.
ext::zmq::Socket_hook control_bound_hook(Slot_context& c) {
    const std::string configured = c.inputs.control_url;
    const bool any_port = sys::asks_for_any_port(configured);
    // With a fixed port the address is known beforehand, so without a callback to report to there
    // is nothing for a hook to do.
    if (!any_port && !c.inputs.on_control_bound) return ext::zmq::no_socket_hook();
    // The set outlives its REP server's runs.
    return ext::zmq::last_endpoint_hook(
        [&set = c.set, configured, any_port, report = c.inputs.on_control_bound](const std::string& endpoint) {
            std::string url = configured;
            if (any_port) {
                const util::Uri_parser address(configured);
                // Scheme and host stay as configured and only the port comes from the bound
                // endpoint: port 0 configured and 40000 bound gives the configured host with port
                // 40000.
                url = util::make_uri(address.scheme(), address.host(), util::Uri_parser(endpoint).port());
                const std::string events = tavin::msg::controlmessages::v1::events_url(util::Uri_parser(url));
                // Comes before the two steps that make the URL known: if the events address is
                // empty or cannot be bound, the exception leaves before discovery or the callback
                // gets a URL without a working events port.
                if (events.empty() || !set.event_service->set_publisher(events))
                    throw std::runtime_error("events address " + events + " could not be bound");
                if (set.discoverable) set.discoverable->set_control_url(url);
            }
            // The callback may be empty here, as any-port mode installs the hook without one.
            if (report) report(url);
        });
}

// Never re-created for lack of traffic; requests above the control size
// limit drop their peer.
void make_rep_server(Slot_context& c) {
    // The hook made here uses the event service when the socket is bound, hence that need in the
    // slot table beside the network processor.
    c.set.rep_server = std::make_shared<Rep_server>(
        ext::zmq::socket_kind::rep, c.inputs.control_url, c.set.network_processor, 500, -1,
        ext::zmq::max_message_size_hook(ext::zmq::control_request_size_limit), control_bound_hook(c));
    c.runnables.push_back(
        std::make_shared<run::Runnable_wrapper_with_type<Rep_server, run::Runnable::blocking>>(c.set.rep_server));
}

void make_network_bridge(Slot_context& c) { c.set.network_bridge = bridge_processor(*c.set.network_processor, c.inputs); }

void make_serial_processor(Slot_context& c) {
    c.set.serial_processor = std::make_shared<sys::pimpl::Serial_processor_node>(c.inputs.timeouts);
}

// A port only when "com-service" was given; a device that cannot be opened
// is logged and leaves no runnable.
void make_serial_service(Slot_context& c) {
    auto service = std::make_unique<sys::pimpl::Serial_service>();
    service->com_service_option.load(c.inputs.prefix);
    if (service->com_service_option.is_set) {
        if (auto runnable = service->set_up(c.set.serial_processor, ext::bst::asio::Io_service_context::instance()))
            c.runnables.push_back(std::move(runnable));
    }
    // The slot is filled with or without a port, so a server without serial hardware can still
    // complete its set.
    c.set.serial_service = std::move(service);
}

void make_serial_bridge(Slot_context& c) { c.set.serial_bridge = bridge_processor(*c.set.serial_processor, c.inputs); }

struct Slot_maker {
    Server_slot slot;
    // At most two needs; unused entries stay empty and count as met. {S::Event_service} sets the
    // first and leaves the second empty, and {} means the slot can be made at once.
    std::array<std::optional<Server_slot>, 2> needs;
    void (*make)(Slot_context&);
};

using S = Server_slot;

// In slot order; each made once what it needs is.
const std::array<Slot_maker, server_slot_count> slot_makers = {{
    {S::Discoverable, {}, make_discoverable},
    {S::Event_service, {}, make_event_service},
    {S::Start_up_options, {S::Scheduler_engine, S::Event_service}, make_start_up_options},
    {S::Component_manager, {S::Event_service}, make_component_manager},
    {S::Scheduler_engine, {S::Component_manager, S::Event_service}, make_scheduler_engine},
    {S::Device_discovery, {S::Component_manager, S::Event_service}, make_device_discovery},
    {S::File_system, {}, make_file_system},
    {S::Data_content, {S::Event_service}, make_data_content},
    {S::System_catalog, {}, make_system_catalog},
    {S::Easy_requests, {}, make_easy_requests},
    {S::Extension_provider, {S::Event_service}, make_extension_provider},
    {S::Rpc, {S::Extension_provider, S::Scheduler_engine}, make_rpc},
    {S::Ping, {}, make_ping},
    {S::Network_processor, {}, make_network_processor},
    {S::Rep_server, {S::Network_processor, S::Event_service}, make_rep_server},
    {S::Network_bridge, {S::Network_processor}, make_network_bridge},
    {S::Serial_processor, {}, make_serial_processor},
    {S::Serial_service, {S::Serial_processor}, make_serial_service},
    {S::Serial_bridge, {S::Serial_processor}, make_serial_bridge},
}};

} // namespace

// Makes what can be made in one pass and returns whether the set is now complete. Filled slots are
// skipped, so repeated calls neither replace a node nor add its runnable twice. An exception from
// a maker passes to the caller, and slots filled before it stay filled.
bool create_server_nodes(Server_node_set& set, const Server_inputs& inputs, Runnables& runnables) {
    Slot_context context{set, inputs, runnables};
    for (const auto& maker : slot_makers) {
        if (set.filled(maker.slot)) continue;
        // Needs are checked against the set as it is now, so a node made earlier in the same pass
        // counts. On an empty set the first pass skips Start_up_options, because Scheduler_engine
        // comes two rows later, fills the other slots and returns false; the second pass makes
        // Start_up_options and returns true.
        const bool ready = std::all_of(maker.needs.begin(), maker.needs.end(),
                                       [&](const std::optional<Server_slot>& need) { return !need || set.filled(*need); });
        if (ready) maker.make(context);
    }
    return set.empty_slots().empty();
}

} // namespace tavin::lyr::msg::system_v2
