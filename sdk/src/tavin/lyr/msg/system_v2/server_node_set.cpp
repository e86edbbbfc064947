#include "tavin/lyr/msg/system_v2/server_node_set.h"

#include <type_traits>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include "tavin/lyr/msg/system_v2/detail/option_values.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "tavin/ext/zmq/socket_kind.h"
#include "tavin/log/entry.h"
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
    thread_local boost::uuids::random_generator generate;
    return boost::uuids::to_string(generate());
}

// The runnable of the process's recording manager, once it is one.
template <typename Manager>
std::shared_ptr<run::Runnable> recording_runnable(const std::shared_ptr<Manager>& manager) {
    if constexpr (std::is_base_of_v<run::Runnable, Manager>)
        return manager;
    else
        return nullptr;
}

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
    static constexpr std::array<const char*, server_slot_count> names = {
        "discoverable",       "event service", "start-up options", "component manager", "scheduler engine",
        "device discovery",   "file system",   "data content",     "system catalog",    "easy requests",
        "extension provider", "RPC",           "ping",             "network processor", "REP server",
        "network bridge",     "serial processor", "serial service", "serial bridge"};
    return names.at(static_cast<std::size_t>(slot));
}

std::vector<std::string> Server_node_set::empty_slots() const {
    std::vector<std::string> names;
    for (int i = 0; i < server_slot_count; ++i)
        if (!filled(static_cast<Server_slot>(i))) names.emplace_back(slot_name(static_cast<Server_slot>(i)));
    return names;
}

bool create_server_nodes(Server_node_set& set, const Server_inputs& inputs, Runnables& runnables) {
    using S = Server_slot;
    const std::string& prefix = inputs.prefix;
    auto ready = [&](std::initializer_list<S> needs) {
        for (const S need : needs)
            if (!set.filled(need)) return false;
        return true;
    };

    // 1. Discoverable system: runs only when discovery is on.
    if (!set.discoverable) {
        auto node = std::make_shared<sys::pimpl::Discoverable_system_node>();
        node->load_options(prefix);
        node->set_control_url(inputs.control_url);
        node->set_system_guid(inputs.system_guid);
        if (node->discovery_enabled()) {
            log::Entry(log::Severity::Debug).write(Text("Discoverability requested"));
            runnables.push_back(
                std::make_shared<run::Runnable_wrapper_with_type<sys::pimpl::Discoverable_system_node,
                                                                 run::Runnable::blocking>>(node));
        }
        else
            log::Entry(log::Severity::Debug).write(Text("Discoverability not requested"));
        set.discoverable = std::move(node);
    }

    // 2. Event service.
    if (!set.event_service) {
        auto node = std::make_unique<pimpl::Events_service>();
        node->log_events_option.load(prefix);
        node->set_publisher(tavin::msg::controlmessages::v1::events_url(util::Uri_parser(inputs.control_url)));
        node->register_on(inputs.bus);
        node->install_log_forwarding();
        set.event_service = std::move(node);
    }

    // 3. Start-up options.
    if (!set.start_up_options && ready({S::Scheduler_engine, S::Event_service})) {
        auto node = std::make_unique<pimpl::State_dependent_program_options_node>();
        node->pipeline_option.load(prefix);
        node->start_option.load(prefix);
        detail::load(node->delay_option, prefix, detail::Duration_rule::nonnegative);
        node->persistent_option.load(prefix);
        node->prepare_start_up_pipeline(*set.event_service);
        node->register_on(inputs.bus);
        set.start_up_options = std::move(node);
    }

    // 4. Component manager.
    if (!set.component_manager && ready({S::Event_service})) {
        auto node = std::make_unique<Component_manager_node>();
        node->search_path_option.load(prefix);
        node->unrestricted_load_option.load(prefix);
        auto* events = set.event_service.get();
        set.connections.emplace_back(
            node->event_signal().connect([events](const Control_message_safe& message) { events->publish(message); }));
        node->register_on(inputs.bus);
        const auto paths = node->get_search_paths();
        if (!paths.empty()) node->load_plugins(paths);
        set.component_manager = std::move(node);
    }

    // 5. Scheduler engine.
    if (!set.scheduler_engine && ready({S::Component_manager, S::Event_service})) {
        auto node = std::make_unique<Scheduler_engine_node>();
        node->synchronous_option.load(prefix);
        node->statistics_option.load(prefix);
        detail::load(node->interval_option, prefix);
        node->store_option.load(prefix);
        node->register_on(inputs.bus);
        auto* events = set.event_service.get();
        set.connections.emplace_back(
            node->event_signal().connect([events](const Control_message_safe& message) { events->publish(message); }));
        auto* engine = node.get();
        if (inputs.layer_events)
            set.connections.emplace_back(
                inputs.layer_events->connect([engine](sys::pimpl::Layer_event event) { engine->on_layer_event(event); }));
        if (auto runnable = recording_runnable(util::rec::Recording_manager_singleton::instance())) runnables.push_back(runnable);
        set.scheduler_engine = std::move(node);
    }

    // 6. Device discovery: after the component manager, whose plug-ins
    // bring discoverers.
    if (!set.device_discovery && ready({S::Component_manager, S::Event_service})) {
        auto node = std::make_unique<pimpl::Device_discovery_node>();
        detail::load(node->cache_age_option, prefix);
        node->apply_cache_age_option();
        auto* events = set.event_service.get();
        set.connections.emplace_back(
            node->event_signal().connect([events](const Control_message_safe& message) { events->publish(message); }));
        node->register_on(inputs.bus);
        set.device_discovery = std::move(node);
    }

    // 7. File system.
    if (!set.file_system) {
        auto node = std::make_unique<File_system_manager_node>(util::app::Application_info_singleton::instance());
        node->register_on(inputs.bus);
        set.file_system = std::move(node);
    }

    // 8. Data content.
    if (!set.data_content && ready({S::Event_service})) {
        auto node = std::make_unique<pimpl::Data_content_node>(util::app::Application_info_singleton::instance());
        node->data_content_option.load(prefix);
        node->register_on(inputs.bus);
        auto* events = set.event_service.get();
        set.connections.emplace_back(
            node->change_signal().connect([events](const Control_message_safe& message) { events->publish(message); }));
        set.data_content = std::move(node);
    }

    // 9. System catalog.
    if (!set.system_catalog) {
        auto node = std::make_unique<pimpl::System_catalog_node>();
        node->register_on(inputs.bus);
        set.system_catalog = std::move(node);
    }
    // 10 to 12. Easy requests, extension provider, RPC.
    if (!set.easy_requests) {
        auto node = std::make_unique<pimpl::Easy_requests_node>();
        node->load_options(prefix);
        node->set_system_guid(inputs.system_guid);
        node->set_key_pair_generator(inputs.generate_key_pair);
        node->build_services_list();
        node->register_on(inputs.bus);
        set.easy_requests = std::move(node);
    }
    if (!set.extension_provider && ready({S::Event_service})) {
        auto node = std::make_unique<Extension_provider_node>();
        node->register_on(inputs.bus);
        set.event_service->add_event_receiver(node->node_id());
        set.extension_provider = std::move(node);
    }
    if (!set.rpc && ready({S::Extension_provider, S::Scheduler_engine})) {
        auto node = std::make_unique<pimpl::Rpc_node>();
        node->set_targets(set.extension_provider->node_id(), set.scheduler_engine->node_id());
        node->register_on(inputs.bus);
        set.rpc = std::move(node);
    }

    // 13. Ping.
    if (!set.ping) {
        auto node = std::make_unique<sys::pimpl::Ping_service_node>();
        node->register_on(inputs.bus);
        set.ping = std::move(node);
    }

    // 14. Network processor.
    if (!set.network_processor)
        set.network_processor = std::make_shared<sys::pimpl::Network_processor_node>(inputs.timeouts);

    // 15. REP server.
    if (!set.rep_server && ready({S::Network_processor})) {
        // Poll 500 ms, never re-created for lack of traffic; requests above
        // the control size limit drop their peer.
        set.rep_server = std::make_shared<Rep_server>(
            ext::zmq::socket_kind::rep, inputs.control_url, set.network_processor, 500, -1,
            ext::zmq::max_message_size_hook(ext::zmq::control_request_size_limit), ext::zmq::no_socket_hook());
        runnables.push_back(
            std::make_shared<run::Runnable_wrapper_with_type<Rep_server, run::Runnable::blocking>>(set.rep_server));
    }

    // 16. Network bridge.
    if (!set.network_bridge && ready({S::Network_processor}))
        set.network_bridge = bridge_processor(*set.network_processor, inputs);

    // 17. Serial processor.
    if (!set.serial_processor)
        set.serial_processor = std::make_shared<sys::pimpl::Serial_processor_node>(inputs.timeouts);

    // 18. Serial service: a port only when "com-service" was given; a
    // device that cannot be opened is logged and leaves no runnable.
    if (!set.serial_service && ready({S::Serial_processor})) {
        auto service = std::make_unique<sys::pimpl::Serial_service>();
        service->com_service_option.load(prefix);
        if (service->com_service_option.is_set) {
            if (auto runnable = service->set_up(set.serial_processor, ext::bst::asio::Io_service_context::instance()))
                runnables.push_back(std::move(runnable));
        }
        set.serial_service = std::move(service);
    }

    // 19. Serial bridge.
    if (!set.serial_bridge && ready({S::Serial_processor}))
        set.serial_bridge = bridge_processor(*set.serial_processor, inputs);

    return set.empty_slots().empty();
}

} // namespace tavin::lyr::msg::system_v2
