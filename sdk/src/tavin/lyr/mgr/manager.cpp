/*
 * Runs an optional server, an optional discovery service and at most one active client of either
 * generation. start_services builds the service layers and run_services gives them runners;
 * connect swaps the client and pauses discovery. A SHUTTING_DOWN event from the client's pipe
 * leads, through a posted task, to disconnect, which resumes discovery and calls on_shutdown_.
 * operation_mutex_ serialises connecting and disconnecting; client_mutex_ guards the layer
 * pointers, whose writers hold both, taken in that order. The gate keeps late callbacks out of a
 * manager that is being destroyed.
 */
#include "tavin/lyr/mgr/manager.h"

#include <chrono>
#include <shared_mutex>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/ext/openssl/crypto/rsa_key.h"
#include "tavin/log/entry.h"
#include "tavin/lyr/mgr/presentation_layer_connector.h"
#include "tavin/lyr/msg/sys/service_addresses.h"
#include "tavin/lyr/msg/system_v1/system_v1_layer.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"
#include "tavin/po/enable_option.h"
#include "tavin/po/enum_option.h"
#include "tavin/po/option.h"
#include "tavin/po/options.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/run/runnable_wrapper_with_type.h"
#include "tavin/util/uri_parser.h"

namespace tavin::lyr::mgr {

namespace pbc = pb::controlmessages::v1;
using msg::sys::Discovery_layer;
using msg::system_v1::System_v1_layer;
using msg::system_v2::System_v2_layer;

namespace {

const char* const v2_server_option = "v2-server";
const char* const discoverer_service_option = "discoverer-service";
// The display name of the second system generation.
const char* const v2_generation_name = "System V2";

constexpr int v1_generation = 1;
constexpr int v2_generation = 2;
// Runner mode: a non-blocking runnable is posted, a blocking one gets a
// thread of its own.
constexpr int posted = 1;

bool register_options() {
    auto group = po::make_options_description("Services");
    po::add_option(group, po::Option<po::Enable_option>{v2_server_option, po::Enable_option::On,
                                                        po::enable_option_description(Text("Enable System V2 server"))});
    po::add_option(group,
                   po::Option<po::Enable_option>{discoverer_service_option, po::Enable_option::On,
                                                 po::enable_option_description(Text("Enable discoverer service"))});
    po::options().add(group);
    return true;
}

// Its initialiser adds the options during static initialisation, so they are known before the
// command line is parsed.
[[maybe_unused]] const bool options_registered = register_options();

// On when parsed as "on"; an option missing from the parsed ones is off.
bool service_requested(const char* name) {
    const auto& values = po::variables();
    const auto found = values.find(name);
    if (found == values.end() || found->second.empty()) return false;
    return found->second.as<po::Enable_option>() == po::Enable_option::On;
}

void log_debug(const Text& text) { log::Entry(log::Severity::Debug).write(text); }

// Returns copies of the texts, the public key first; the key objects go when the function returns.
std::pair<std::string, std::string> generate_pem_key_pair() {
    const auto [public_key, private_key] = ext::openssl::crypto::generate_rsa_key_pair();
    return {public_key->text, private_key->text};
}

// One such event among several is enough. The message must not be empty, which on_control_message
// checks first.
bool holds_shutting_down(const Control_message_safe& message) {
    const auto reader = message->read();
    for (const auto& event : reader->events())
        if (event.type() == pbc::events::SHUTTING_DOWN) return true;
    return false;
}

} // namespace

// Open until the manager goes; closing waits for the calls inside.
struct Manager::Gate {
    // Calls hold this shared and may overlap; close() takes it exclusively.
    std::shared_mutex mutex;
    bool open = true;

    template <typename Call>
    void pass(Call&& call) {
        // A caller that arrives during close() waits here, then finds the gate shut and skips its
        // call.
        std::shared_lock lock(mutex);
        if (open) call();
    }
    // For calls from inside a layer (its pipes), which may hold the layer's
    // own gates: never waits, so no lock order forms with a disconnect
    // that holds this gate and stops the layer. Fails only while closing.
    template <typename Call>
    void try_pass(Call&& call) {
        std::shared_lock lock(mutex, std::try_to_lock);
        if (lock.owns_lock() && open) call();
    }
    void close() {
        std::unique_lock lock(mutex);
        open = false;
    }
};

Manager::Manager(std::function<void()> on_shutdown)
    : on_shutdown_(std::move(on_shutdown)),
      pool_(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())),
      generate_key_pair_(generate_pem_key_pair),
      gate_(std::make_shared<Gate>()) {}

Manager::~Manager() {
    // Must come before operation_mutex_ is taken: a posted disconnect inside the gate may be
    // waiting for that mutex, and closing the gate while holding it would deadlock. The callbacks
    // share ownership of the gate, so one that runs after the manager is gone still finds it,
    // shut.
    gate_->close();
    {
        std::lock_guard operation(operation_mutex_);
        // Clients stop before the services they may be connected to.
        clear(v1_client_runners_, v1_client_runnables_);
        clear(v2_client_runners_, v2_client_runnables_);
        clear(service_runners_, service_runnables_);
    }
    v1_receiver_.disconnect();
    v2_receiver_.disconnect();
}

// Only builds the layers and collects their runnables; nothing gets a runner until run_services.
// The connector may be null, and is then skipped throughout.
void Manager::start_services(const std::string& system_guid, std::shared_ptr<Presentation_layer_connector> connector) {
    connector_ = std::move(connector);
    if (service_requested(v2_server_option)) {
        log_debug(format(Text::format("%s server requested."), v2_generation_name));
        auto layer = std::make_shared<System_v2_layer>();
        layer->set_key_pair_generator(generate_key_pair_);
        auto runnables = layer->setup_server(system_guid);
        {
            // Writers of the layer pointers hold both mutexes, so code under operation_mutex_ may
            // read them without client_mutex_, and the accessors need only client_mutex_.
            std::lock_guard operation(operation_mutex_);
            std::lock_guard lock(client_mutex_);
            server_layer_ = layer;
        }
        service_runnables_.insert(service_runnables_.end(), runnables.begin(), runnables.end());
        // The layer goes in after the runnables it supplied. Since clear() works from the back,
        // the layer is stopped before them.
        service_runnables_.push_back(
            std::make_shared<run::Runnable_wrapper_with_type<System_v2_layer, run::Runnable::non_blocking>>(layer));
    } else {
        log_debug(format(Text::format("%s server not requested."), v2_generation_name));
    }
    if (service_requested(discoverer_service_option)) {
        log_debug(Text("Discoverer service requested"));
        auto layer = std::make_shared<Discovery_layer>(discovery_cycle_);
        {
            std::lock_guard operation(operation_mutex_);
            std::lock_guard lock(client_mutex_);
            discovery_layer_ = layer;
        }
        if (connector_) connector_->connect_discovery_layer(*layer);
        auto runnables = layer->get_runnables();
        service_runnables_.insert(service_runnables_.end(), runnables.begin(), runnables.end());
        service_runnables_.push_back(
            std::make_shared<run::Runnable_wrapper_with_type<Discovery_layer, run::Runnable::blocking>>(layer));
    } else {
        log_debug(Text("Discoverer service not requested"));
    }
}

// Needs start_services first; without a requested service the lists are empty and nothing runs.
void Manager::run_services() {
    auto runners = make_runners(service_runnables_);
    std::lock_guard operation(operation_mutex_);
    clear(service_runners_, service_runnables_);
    service_runners_ = std::move(runners);
}

void Manager::connect_to_local_server() {
    std::shared_ptr<System_v2_layer> server;
    {
        // The pointer is copied and the lock released at once, because the wait for a port below
        // can take ten seconds and would hold up the accessors.
        std::lock_guard lock(client_mutex_);
        server = server_layer_;
    }
    if (!server) return;
    std::string control_url = server->control_url();
    if (msg::sys::asks_for_any_port(control_url)) {
        // With a port left open, the configured URL cannot be connected to, so the one really
        // bound is asked for; an empty answer means there was none in time.
        control_url = server->bound_control_url(std::chrono::seconds(10));
        if (control_url.empty()) {
            log::Entry(log::Severity::Warning).write(Text("Manager: the local server has bound no port"));
            return;
        }
    }
    connect(local_client_url(control_url), System_version::System_v2_copper_wren, server->system_guid());
}

// Keeps the scheme and port of the server's URL and puts localhost in place of its host, which may
// be one to bind to and not one to connect to.
std::string Manager::local_client_url(const std::string& control_url) {
    const util::Uri_parser uri(control_url);
    return uri.scheme() + "://localhost:" + uri.port();
}

int Manager::generation(System_version version) noexcept {
    return version == System_version::System_v1_garnet_vole ? v1_generation : v2_generation;
}

// Replaces the current client, if any, with one of the wanted generation. All of it runs under
// operation_mutex_, so a disconnect sees either the old client or the finished new one.
void Manager::connect(const std::string& url, System_version version, const std::string& guid) {
    const int wanted = generation(version);
    std::lock_guard operation(operation_mutex_);
    // The old client is stopped while client_generation_ still names it; after the store below,
    // the wrong group would be cleared.
    if (connected_.load(std::memory_order_acquire)) clear_client(client_generation_.load());
    // The generation is stored before the connected flag, so a pipe callback that sees the flag
    // also sees the generation. Both are set before the runners start, or early messages would be
    // ignored.
    client_generation_.store(wanted, std::memory_order_release);
    connected_.store(true, std::memory_order_release);
    if (wanted == v1_generation)
        connect_v1(url);
    else
        connect_v2(url, guid);
    // Cleared before the new runners exist, so that it removes the old client's messages and none
    // of the new one's.
    if (connector_) connector_->clear_control_message_history();
    if (wanted == v1_generation)
        v1_client_runners_ = make_runners(v1_client_runnables_);
    else
        v2_client_runners_ = make_runners(v2_client_runnables_);
    // Discovery rests while a client is connected; drop_client resumes it.
    if (discovery_layer_) discovery_layer_->pause();
}

void Manager::connect_v1(const std::string& url) {
    // The layer is built once and reused. Building it again would append its runnables a second
    // time.
    if (v1_client_layer_) {
        v1_client_layer_->reset();
        v1_client_layer_->set_url(url);
        return;
    }
    auto layer = std::make_shared<System_v1_layer>();
    auto runnables = layer->set_up();
    v1_client_runnables_.insert(v1_client_runnables_.end(), runnables.begin(), runnables.end());
    v1_client_runnables_.push_back(
        std::make_shared<run::Runnable_wrapper_with_type<System_v1_layer, run::Runnable::non_blocking>>(layer));
    layer->set_url(url);
    // The callback holds a plain pointer to the manager and a shared one to the gate; the gate
    // decides whether the manager may still be used. It must use try_pass because it runs inside
    // the layer.
    v1_receiver_ = layer->control_pipe_v1()->flow_model()->connect_receiver(
        [this, gate = gate_](const Control_message_safe& message) {
            gate->try_pass([&] { on_control_message(System_version::System_v1_garnet_vole, message); });
        });
    if (connector_) connector_->connect_system_v1_layer(*layer);
    // The pointer is published last, so the accessors never hand out a layer that is only partly
    // connected.
    std::lock_guard lock(client_mutex_);
    v1_client_layer_ = std::move(layer);
}

void Manager::connect_v2(const std::string& url, const std::string& guid) {
    if (v2_client_layer_) {
        v2_client_layer_->set_url(url);
        v2_client_layer_->set_system_guid(guid);
        v2_client_layer_->reset();
    } else {
        auto layer = std::make_shared<System_v2_layer>();
        auto runnables = layer->setup_client(guid);
        v2_client_runnables_.insert(v2_client_runnables_.end(), runnables.begin(), runnables.end());
        v2_client_runnables_.push_back(
            std::make_shared<run::Runnable_wrapper_with_type<System_v2_layer, run::Runnable::non_blocking>>(layer));
        layer->set_url(url);
        v2_receiver_ = layer->control_pipe()->flow_model()->connect_receiver(
            [this, gate = gate_](const Control_message_safe& message) {
                gate->try_pass([&] { on_control_message(System_version::System_v2_copper_wren, message); });
            });
        if (connector_) connector_->connect_system_v2_layer(*layer);
        std::lock_guard lock(client_mutex_);
        v2_client_layer_ = std::move(layer);
    }
    // Stays empty unless the client talks to this process's own server, which is told by equal
    // system guids. An empty guid never counts as a match.
    std::shared_ptr<Scheduler_engine_access> access;
    if (server_layer_) {
        const auto& client_guid = v2_client_layer_->system_guid();
        if (!client_guid.empty() && client_guid == server_layer_->system_guid()) {
            log_debug(format(Text::format("Server and client are running on same system: system_guid = %s"),
                             client_guid));
            access = server_layer_;
        } else {
            log_debug(format(Text::format("Server and client are not running on same system: %s != %s"),
                             client_guid, server_layer_->system_guid()));
        }
    }
    // Called with an empty pointer too, so access given for an earlier connection does not remain.
    if (connector_) connector_->set_scheduler_engine_access(access);
}

// Runs on the thread that delivers the message. Messages are ignored when no client is connected
// or when they come from the generation that is not in use.
void Manager::on_control_message(System_version version, const Control_message_safe& message) {
    if (!message || !connected_.load(std::memory_order_acquire) ||
        generation(version) != client_generation_.load(std::memory_order_acquire))
        return;
    if (!holds_shutting_down(message)) return;
    // Disconnecting stops the layer that is delivering this message, so it is posted to the pool
    // instead of done here. Outside the layer the task may wait at the gate, hence pass and not
    // try_pass. on_shutdown_ also runs inside the gate on this path, so it must not destroy the
    // manager: close() would wait for the call it is in.
    boost::asio::post(pool_->io_context(), [this, gate = gate_] { gate->pass([this] { disconnect(); }); });
}

// The caller must hold operation_mutex_. Returns true only when a client was connected, so
// repeated shutdown events lead to one on_shutdown_ call for each connection.
bool Manager::drop_client() {
    if (!connected_.load(std::memory_order_acquire)) return false;
    clear_client(client_generation_.load());
    // Cleared after the runners stopped, so a second SHUTTING_DOWN of a
    // stopping server finds the client gone.
    connected_.store(false, std::memory_order_release);
    if (connector_) connector_->clear_control_message_history();
    if (discovery_layer_) discovery_layer_->resume();
    return true;
}

void Manager::disconnect() {
    {
        std::lock_guard operation(operation_mutex_);
        if (!drop_client()) return;
    }
    // Called after operation_mutex_ is released, so the function may call connect or stop_client
    // without a deadlock. It is not checked for being empty, so the constructor needs a real
    // function.
    on_shutdown_();
}

// Stops the runners but leaves connected_ set and discovery paused. A later disconnect therefore
// still does its work and reports the shutdown; clearing the empty group again does nothing.
void Manager::stop_client() {
    std::lock_guard operation(operation_mutex_);
    if (connected_.load(std::memory_order_acquire)) clear_client(client_generation_.load());
}

void Manager::stop_services() {
    std::lock_guard operation(operation_mutex_);
    // The layers and runnables are kept; only their runners go.
    clear(service_runners_, service_runnables_);
}

// This and the accessors below return a shared pointer copied under the lock, so the layer
// outlives a concurrent change for the caller. It is empty until the layer has been made.
std::shared_ptr<System_v2_layer> Manager::server_layer() const {
    std::lock_guard lock(client_mutex_);
    return server_layer_;
}

std::shared_ptr<System_v2_layer> Manager::v2_client_layer() const {
    std::lock_guard lock(client_mutex_);
    return v2_client_layer_;
}

std::shared_ptr<System_v1_layer> Manager::v1_client_layer() const {
    std::lock_guard lock(client_mutex_);
    return v1_client_layer_;
}

std::shared_ptr<Discovery_layer> Manager::discovery_layer() const {
    std::lock_guard lock(client_mutex_);
    return discovery_layer_;
}

// Runner i belongs to runnable i; clear() relies on the matching positions.
Manager::Runner_group Manager::make_runners(const Runnables& runnables) const {
    Runner_group group;
    group.reserve(runnables.size());
    for (const auto& runnable : runnables) group.push_back(pool_->make_runner(runnable, posted));
    return group;
}

// With three runnables of which only the middle one blocks, runner 2 is destroyed, runnable 1 is
// told to stop and its runner set aside, runner 0 is destroyed, and runner 1 is released last. The
// runnables themselves stay, ready for new runners.
void Manager::clear(Runner_group& group, const Runnables& runnables) noexcept {
    // Stops go out last first. A blocking runnable (a socket loop) is only
    // asked to stop here and waited for at the end, so the loops wind down
    // together instead of one poll timeout after another.
    Runner_group stopping;
    while (!group.empty()) {
        const auto index = group.size() - 1;
        if (index < runnables.size() && runnables[index]->type() == run::Runnable::blocking) {
            try {
                runnables[index]->stop();
            } catch (const std::exception& error) {
                log::Entry(log::Severity::Warning).write(format(Text::format("Manager: %s"), error.what()));
            }
            stopping.push_back(std::move(group.back()));
        }
        // Destroys the runner of a non-blocking runnable, or removes the emptied place of one set
        // aside.
        group.pop_back();
    }
    for (auto& runner : stopping) runner.reset();
}

// Touches only the given generation's runners; its layer stays for the next connect.
void Manager::clear_client(int generation) noexcept {
    if (generation == v1_generation)
        clear(v1_client_runners_, v1_client_runnables_);
    else
        clear(v2_client_runners_, v2_client_runnables_);
}

} // namespace tavin::lyr::mgr
