#pragma once
// Shared pieces of the transport tests: messages, their hex form for the
// Python peer, the peer itself, and a server loop on a thread of its own.

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tavin/core/base_type_safe.h"
#include "tavin/core/control_message_safe.h"
#include "tavin/ext/zmq/socket_hook.h"
#include "support/child_process.h"
#include "support/hex.h"

namespace tavin::ext::zmq::test {

Control_message_safe make_ping(int id);
Base_type_safe make_base_type(const std::string& source, std::size_t payload_size);

// The message's protobuf encoding.
std::string bytes_of(const Control_message_safe& message);
std::string bytes_of(const Base_type_safe& message);

// Lower-case hexadecimal pairs, as the Python peers write and read bytes.
using tavin::test::to_hex_digits;

// One line of the Python peer about a message it received.
struct Peer_report {
    int parts = 0;
    std::string hex;
    bool valid = false;
    bool response = false;
    int milliseconds = 0;
};
// Nothing when the line reports no message ("none") or is not a report.
std::optional<Peer_report> parse_report(const std::string& line);

// Starts zmq_peer.py: kind "control" or "base", then the role, the endpoint
// and the role's arguments.
std::unique_ptr<tavin::test::Child_process> start_peer(const std::string& kind, const std::string& role,
                                                       const std::string& endpoint,
                                                       const std::vector<std::string>& arguments);

// A peer that binds to "tcp://127.0.0.1:*" (tavin::test::Bound_endpoint::
// any_port) reports where: the endpoint from its "bound" line, "" when the
// line does not come.
std::string read_bound_endpoint(tavin::test::Child_process& peer);

// A hook that counts its calls: a server calls its on-socket-created hook
// once per cycle.
struct Counting_hook {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    Socket_hook hook() const {
        return [calls = calls](::zmq::socket_t&) { ++*calls; };
    }
    int count() const { return calls->load(); }
};

// Runs a server's loop on a thread; stops it and joins when destroyed.
template <typename Server>
class Loop_thread {
public:
    explicit Loop_thread(std::shared_ptr<Server> server)
        : server_(std::move(server)), thread_([server = server_] { server->run(); }) {}
    ~Loop_thread() { join(); }
    void join() {
        if (!thread_.joinable()) return;
        server_->stop();
        thread_.join();
    }

private:
    std::shared_ptr<Server> server_;
    std::thread thread_;
};

} // namespace tavin::ext::zmq::test
