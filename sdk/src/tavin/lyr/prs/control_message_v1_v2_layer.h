#pragma once
// tavin::lyr::prs::Control_message_v1_v2_layer: lets the application, which
// speaks on "control_request_pipe" and "control_pipe", work with a
// first-generation system whose client layer uses "control_request_v1_pipe"
// and "control_pipe_v1". Requests, answers and events pass unchanged, with
// one exception: such a system lists its grabbers apart from its
// components, so the layer completes the component list, keeps it back, asks
// the system for its grabbers and passes the list on with every grabber
// added as one more component, followed by the grabber answer itself.
//
// The completed component list is kept as it arrived (private copy); each
// grabber answer sends a fresh copy of it with that answer's grabbers, so
// repeated grabber answers never add the same grabbers twice.
//
// Pipe container "Control_message_v1_v2_layer": "control_pipe_v1" (in),
// "control_request_v1_pipe" (out), "control_request_pipe" (in),
// "control_pipe" (out), each joined both ways.
//
// Thread-safe: answers arrive on several pool threads at once; the held
// list and the request counter are guarded by one mutex, and nothing is
// sent while it or a message lock is held. Nothing passes before `start`.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/lyr/pipe_container.h"

namespace tavin::lyr::prs {

class Control_message_v1_v2_layer {
public:
    Control_message_v1_v2_layer();
    ~Control_message_v1_v2_layer();
    Control_message_v1_v2_layer(const Control_message_v1_v2_layer&) = delete;
    Control_message_v1_v2_layer& operator=(const Control_message_v1_v2_layer&) = delete;

    // From now on messages pass; there is no way back.
    void start() noexcept { started_.store(true, std::memory_order_release); }
    bool started() const noexcept { return started_.load(std::memory_order_acquire); }

    Pipe_container& get_pipe_container() noexcept { return pipes_; }
    const std::shared_ptr<contracts::Control_message_pipe>& control_v1_pipe() const noexcept {
        return control_v1_pipe_;
    }
    const std::shared_ptr<contracts::Control_message_pipe>& control_request_v1_pipe() const noexcept {
        return control_request_v1_pipe_;
    }
    const std::shared_ptr<contracts::Control_message_pipe>& control_request_pipe() const noexcept {
        return control_request_pipe_;
    }
    const std::shared_ptr<contracts::Control_message_pipe>& control_pipe() const noexcept { return control_pipe_; }

    // A request of the application: passed to the first-generation side.
    void on_control_request(const Control_message_safe& request);
    // An answer or event of the first-generation side (see above).
    void on_v1_control_message(const Control_message_safe& message);

private:
    struct Held_components;

    std::atomic<bool> started_{false};
    std::shared_ptr<contracts::Control_message_pipe> control_v1_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> control_request_v1_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe_;
    Pipe_container pipes_{"Control_message_v1_v2_layer"};
    std::mutex held_mutex_;  // guards held_ and request_counter_
    std::shared_ptr<const Held_components> held_;
    std::int32_t request_counter_ = 0;
};

} // namespace tavin::lyr::prs
