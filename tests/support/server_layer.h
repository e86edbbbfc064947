#pragma once
// A second-generation system layer in the server role on loopback ports
// the system picks (read back from the layer), with its runnables running: the local system of tests of the
// request road, the event service and the presentation layer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"

namespace tavin::test {

// Runs a set-up layer: its blocking runnables each on a thread of its own,
// the others in place, then the layer itself; `stop` stops the layer, then
// the runnables (repeating until every blocking run has returned), and
// joins.
class Layer_runner {
public:
    Layer_runner() = default;
    ~Layer_runner() { stop(); }
    Layer_runner(const Layer_runner&) = delete;
    Layer_runner& operator=(const Layer_runner&) = delete;

    void run(std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer,
             lyr::msg::system_v2::System_v2_layer::Runnables runnables);
    void stop();

    const lyr::msg::system_v2::System_v2_layer::Runnables& runnables() const { return runnables_; }

private:
    std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer_;
    lyr::msg::system_v2::System_v2_layer::Runnables runnables_;
    std::vector<std::thread> threads_;
    std::vector<std::shared_ptr<std::atomic<bool>>> finished_;
};

class Server_layer {
public:
    // Parses "--v2-ser-net-url" on any loopback port, "--v2-discovery off"
    // unless the arguments choose, and the extra arguments,
    // makes the layer, sets it up as a server, runs its runnables and the
    // layer itself, and waits until its server has bound (throws when it
    // has not within 10 s).
    explicit Server_layer(const std::vector<std::string>& arguments = {},
                          std::optional<lyr::msg::sys::Request_timeouts> timeouts = std::nullopt);
    // Stops the layer, then its runnables, and destroys it.
    ~Server_layer();

    // Stops and destroys the layer now.
    void destroy();

    // The option's address.
    static constexpr const char* any_port_url = "tcp://127.0.0.1:0";
    // Where the server bound.
    std::string control_url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    std::string events_url() const { return "tcp://127.0.0.1:" + std::to_string(port_ + 1); }
    const std::shared_ptr<lyr::msg::system_v2::System_v2_layer>& layer() const { return layer_; }
    const lyr::msg::system_v2::System_v2_layer::Runnables& runnables() const { return runner_.runnables(); }

private:
    std::uint16_t port_ = 0;
    std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer_;
    Layer_runner runner_;
};

} // namespace tavin::test
