#pragma once
// A second-generation system layer in the server role for the targets that
// feed control messages to it: the requests reach its nodes through the
// network processor (the REP socket's road) or the serial processor, as
// from a peer. It runs a small pipeline (one gate between two scheduler
// pipes) so that pipeline and property requests meet real components.
//
// The process's per-user data directory (APPDATA) and working directory are
// a scratch directory, so whatever a request writes stays inside it.
//
// Made once per process and never destroyed (libFuzzer ends a run with
// exit()); at exit it stops the layer and waits a little for its threads,
// before the process's static objects that they use are destroyed.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "tavin/core/control_message_safe.h"

namespace tavin::lyr::msg::sys::pimpl {
class Network_processor_node;
class Serial_processor_node;
} // namespace tavin::lyr::msg::sys::pimpl
namespace tavin::lyr::msg::system_v2 {
class System_v2_layer;
}
namespace tavin::run {
class Runnable;
}
namespace tavin::pb::controlmessages::v1 {
class MessageBase;
}

namespace tavin::fuzz {

class Scratch_dir;

class Server_fixture {
public:
    // The process's fixture.
    static Server_fixture& instance();

    const Scratch_dir& scratch() const noexcept { return *scratch_; }
    const std::shared_ptr<lyr::msg::system_v2::System_v2_layer>& layer() const noexcept { return layer_; }
    const std::shared_ptr<lyr::msg::sys::pimpl::Network_processor_node>& network_processor() const;
    const std::shared_ptr<lyr::msg::sys::pimpl::Serial_processor_node>& serial_processor() const;

    // Whether some node answers requests of the type (found once, at start).
    bool answered(int type) const { return answered_types_.count(type) != 0; }

    // Whether a fuzzed message may reach the layer: a pipeline request may
    // not name components that delete files.
    static bool harmless(const pb::controlmessages::v1::MessageBase& message);

    // Sends the message through the network processor the way the REP
    // loop does: types some node answers wait up to `answer_seconds`, the
    // others are sent and not waited for (no node would answer them).
    Control_message_safe process(const pb::controlmessages::v1::MessageBase& message, double answer_seconds = 5.0);

    // The checks every target makes after an input: the answer is a whole
    // message, and the layer still answers a fresh PING.
    static void check_whole(const Control_message_safe& answer);
    void check_answers_ping();

private:
    Server_fixture();
    // Stops the layer and its blocking runnables; waits up to 5 s for
    // their threads to end.
    void stop();

    std::unique_ptr<Scratch_dir> scratch_;
    std::shared_ptr<lyr::msg::system_v2::System_v2_layer> layer_;
    std::set<int> answered_types_;
    std::vector<std::shared_ptr<run::Runnable>> blocking_;
    std::mutex ended_mutex_;  // guards ended_
    std::condition_variable ended_changed_;
    std::size_t ended_ = 0;  // blocking runnables whose run returned
    int next_id_ = 1;
};

} // namespace tavin::fuzz
