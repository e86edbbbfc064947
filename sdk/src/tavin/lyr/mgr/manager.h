#pragma once
// tavin::lyr::mgr::Manager: the services controller. It starts the services
// the program options ask for (group "Services": "v2-server", the
// second-generation control server, and "discoverer-service", the discovery
// layer), runs them on the process thread pool, connects the application as
// a client to the local server, drops that connection when the server
// announces SHUTTING_DOWN, and stops everything at exit.
//
// A runner group holds one runner per runnable; clearing it stops the
// runnables, the last started first, in the clearing thread. The socket
// loops (blocking runnables) are asked to stop in that order and waited for
// together at the end, so a stop costs one poll timeout, not one per loop.
//
//   Manager manager([] { std::cout << "disconnecting..." << std::endl; });
//   manager.start_services(guid, connector);  // set up, nothing runs yet
//   manager.run_services();
//   manager.connect_to_local_server();        // client at localhost:<port>
//   ...
//   manager.stop_client();
//   manager.stop_services();
//
// Threads: the start-up thread constructs, starts, runs and stops; another
// thread (the user interface) may connect. A SHUTTING_DOWN event reaching
// the client layer's control pipe, in whatever thread writes it, only posts
// `disconnect` to the pool. `connect`, `disconnect`, `stop_client` and
// `stop_services` are serialised by the operation mutex, held while
// runners stop and start; the layer accessors take only the client mutex,
// held for the moment a pointer is read or set, so they never wait for a
// teardown. Nothing is posted or waited for under the client mutex, and
// the on-shutdown callback is called after both are released. The socket
// loops stop at once (their wait ends when asked), so a reconnect costs
// milliseconds, not a poll timeout. The destructor waits for a posted `disconnect` that
// is running and drops those still queued.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"
#include "tavin/core/system_version.h"
#include "tavin/lyr/msg/sys/discovery_layer.h"

namespace tavin::ext::bst::asio {
class Io_service_context;
}
namespace tavin::run {
class Runnable;
class Runnable_runner;
} // namespace tavin::run
namespace tavin::lyr::msg::system_v1 {
class System_v1_layer;
}
namespace tavin::lyr::msg::system_v2 {
class System_v2_layer;
}

namespace tavin::lyr::mgr {

class Presentation_layer_connector;

class Manager {
public:
    using Runnables = std::vector<std::shared_ptr<run::Runnable>>;
    using Runner_group = std::vector<std::unique_ptr<run::Runnable_runner>>;

    // Takes the callback called after each disconnect, and the process
    // pool. No pool: Invalid_pointer.
    explicit Manager(std::function<void()> on_shutdown);
    // Stops every runner still held, then releases the layers.
    ~Manager();

    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Keeps the connector and sets up what the options ask for: a server
    // layer with `system_guid` ("v2-server") and a discovery layer joined
    // to the connector ("discoverer-service"). Nothing runs yet; exceptions
    // of a set-up reach the caller.
    void start_services(const std::string& system_guid, std::shared_ptr<Presentation_layer_connector> connector);
    // One runner per service runnable, in their order, on the pool.
    void run_services();
    // With a server layer: `connect` to "<scheme>://localhost:<port>" of its
    // control URL, version 2, with the server's guid. Else nothing. A
    // server on any port (port 0) is reached at the port it bound, waited
    // for up to 10 s (after `run_services`); when it has not bound by then
    // a Warning is logged and nothing is connected.
    void connect_to_local_server();
    // Points the client layer of the version's generation at `url` (made on
    // the first call of that generation, reused later), compares the
    // systems, runs its runners and pauses discovery. Exceptions of a
    // set-up reach the caller.
    void connect(const std::string& url, System_version version, const std::string& guid);
    // Stops the client runners, forgets the control-message history,
    // resumes discovery and calls the on-shutdown callback; nothing when
    // not connected.
    void disconnect();
    // Stops the client runners; the layer and the connected flag stay.
    void stop_client();
    // Stops the service runners.
    void stop_services();

    // A message of the client layer's control pipe: the first SHUTTING_DOWN
    // event posts `disconnect`. Ignored when not connected or when `version`
    // is not the generation of the current connection. Any thread.
    void on_control_message(System_version version, const Control_message_safe& message);

    bool connected() const noexcept { return connected_.load(std::memory_order_acquire); }
    // The layers, empty until made.
    std::shared_ptr<msg::system_v2::System_v2_layer> server_layer() const;
    std::shared_ptr<msg::system_v2::System_v2_layer> v2_client_layer() const;
    std::shared_ptr<msg::system_v1::System_v1_layer> v1_client_layer() const;
    std::shared_ptr<msg::sys::Discovery_layer> discovery_layer() const;

    // The discovery cadence of a later `start_services`.
    void set_discovery_cycle(msg::sys::Discovery_cycle cycle) { discovery_cycle_ = cycle; }
    // Where a later `start_services` makes the server's key pairs (PEM
    // texts: public, private); the OpenSSL generator by default.
    void set_key_pair_generator(std::function<std::pair<std::string, std::string>()> generator) {
        generate_key_pair_ = std::move(generator);
    }

    // The URL of a local client for a control URL: its scheme, "://",
    // "localhost", ":" and its port ("tcp://*:7000" -> "tcp://localhost:7000").
    static std::string local_client_url(const std::string& control_url);

private:
    struct Gate;

    static int generation(System_version version) noexcept;
    Runner_group make_runners(const Runnables& runnables) const;
    // Clears the group whose runners run `runnables`, in the same order.
    static void clear(Runner_group& group, const Runnables& runnables) noexcept;
    void clear_client(int generation) noexcept;
    void connect_v1(const std::string& url);
    void connect_v2(const std::string& url, const std::string& guid);
    // Under the client mutex: stops the client runners and clears the flag.
    bool drop_client();

    std::function<void()> on_shutdown_;
    Runnables v1_client_runnables_;
    Runner_group v1_client_runners_;
    Runnables v2_client_runnables_;
    Runner_group v2_client_runners_;
    Runnables service_runnables_;
    Runner_group service_runners_;
    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::shared_ptr<msg::sys::Discovery_layer> discovery_layer_;
    std::shared_ptr<msg::system_v1::System_v1_layer> v1_client_layer_;
    std::shared_ptr<msg::system_v2::System_v2_layer> v2_client_layer_;
    std::shared_ptr<msg::system_v2::System_v2_layer> server_layer_;
    std::shared_ptr<Presentation_layer_connector> connector_;
    std::atomic<bool> connected_{false};
    std::atomic<int> client_generation_{0};
    msg::sys::Discovery_cycle discovery_cycle_;
    std::function<std::pair<std::string, std::string>()> generate_key_pair_;
    Scoped_connection v1_receiver_;
    Scoped_connection v2_receiver_;
    // Serialises connect, disconnect and the stops; guards the runner
    // groups. Taken before client_mutex_.
    std::mutex operation_mutex_;
    // Guards the layer pointers; held only to read or set one.
    mutable std::mutex client_mutex_;
    // Lets posted disconnects and control messages in until destruction.
    std::shared_ptr<Gate> gate_;
};

} // namespace tavin::lyr::mgr
