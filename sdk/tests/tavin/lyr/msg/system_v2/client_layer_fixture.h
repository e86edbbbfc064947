#pragma once
// The client side of the control road for tests: a fake system
// (fake_system.py: REP and PUB on free loopback ports, driven by commands)
// and a running client layer whose "control_pipe" is collected.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server_layer_fixture.h"
#include "support/child_process.h"
#include "support/collector.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/lyr/msg/sys/pimpl/ping_client_node.h"
#include "tavin/lyr/msg/sys/request_timeouts.h"
#include "tavin/lyr/msg/system_v2/system_v2_layer.h"

namespace tavin::test {

struct Seen_request {
    int type = 0;
    int id = 0;
};

// A Python peer of this folder that prints "ready" when it is set up,
// takes commands on its standard input, acknowledges each with
// "done <command>" and reports requests as "request type=<t> id=<i>".
class Scripted_peer {
public:
        // Starts the script with the arguments (after the modules directory)
    // and waits for "ready" (which may be followed by a blank and words).
    Scripted_peer(const std::string& script, const std::vector<std::string>& arguments);
    ~Scripted_peer();

    // Sends a command and waits for its acknowledgement.
    void command(const std::string& line);
    // The requests taken so far that the filter keeps, once there are
    // `count` of them or the timeout passed.
    std::vector<Seen_request> wait_requests(std::size_t count, const std::function<bool(const Seen_request&)>& keep,
                                            std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Every request taken so far (what arrived within `settle`).
    std::vector<Seen_request> requests(std::chrono::milliseconds settle = std::chrono::milliseconds(0));

protected:
    // What followed "ready ", if anything.
    const std::string& ready_words() const noexcept { return ready_; }

private:
    void take(const std::string& line);

    std::unique_ptr<Child_process> process_;
    std::string ready_;
    std::vector<Seen_request> seen_;
};

// fake_system.py on the free port pair it bound.
class Fake_system : public Scripted_peer {
public:
    Fake_system();
    std::string control_url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }

private:
    int port_;
};

// Keeps the requests the capabilities client and the application send:
// everything but PING and GET_CONNECTION_STATISTICS.
bool not_ping_or_statistics(const Seen_request& request);

// Intervals and timeouts short enough for tests.
lyr::msg::sys::pimpl::Ping_timing short_ping_timing();
lyr::msg::sys::Request_timeouts short_request_timeouts();

class Client_layer {
public:
    struct Settings {
        std::vector<std::string> arguments;
        lyr::msg::sys::pimpl::Ping_timing ping_timing = short_ping_timing();
        lyr::msg::sys::Request_timeouts timeouts = short_request_timeouts();
        // Without a URL the layer keeps its default target and is never
        // given one.
        std::optional<std::string> url;
    };

    // Parses the arguments, makes the layer, sets it up as a client, gives
    // it the URL, collects its "control_pipe" and runs it.
    explicit Client_layer(Settings settings);
    ~Client_layer();

    lyr::msg::system_v2::System_v2_layer& layer() { return *layer_; }
    Collector<Control_message_safe>& output() { return output_; }

    // Writes a request of that type and Id into "control_request_pipe".
    Control_message_safe send_request(int type, int id);
    // The connection states reported up "control_pipe" so far.
    std::vector<int> connection_states();
    // Waits until the last reported state is `state`.
    bool wait_for_state(int state, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The answers up "control_pipe" whose response has that type.
    std::vector<Control_message_safe> answers_of_type(int type);

    void stop() { runner_.stop(); }

private:
    std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer_;
    Collector<Control_message_safe> output_;
    Scoped_connection output_connection_;
    Layer_runner runner_;
};

} // namespace tavin::test
