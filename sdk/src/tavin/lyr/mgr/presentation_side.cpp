/*
 * Keeps two control pipes in one named container, so other containers can be joined to them by
 * pipe name. What passes through "control_pipe" is recorded by a historian, which can be emptied
 * without touching the pipes or their joins. The engine access is independent of the pipes and has
 * its own mutex.
 */
#include "tavin/lyr/mgr/presentation_side.h"

#include <mutex>

#include "tavin/contracts/control_message_pipe.h"
#include "tavin/lyr/pipe_container.h"
#include "tavin/lyr/scheduler_engine_access.h"
#include "tavin/msg/controlmessages/v1/control_message_historian.h"

namespace tavin::lyr::mgr {
namespace {

class Control_presentation_side final : public Presentation_side {
public:
    // The pipe is built on historian_, so historian_ must stay declared before control_pipe_:
    // members are constructed in declaration order.
    Control_presentation_side()
        : control_pipe_(contracts::make_control_message_historian_pipe("control_pipe", historian_)),
          control_request_pipe_(contracts::make_control_message_pipe("control_request_pipe", 6)) {
        pipes_.add_pipe(control_pipe_, 0);
        pipes_.add_pipe(control_request_pipe_, 1);
    }

    Pipe_container& get_pipe_container() override { return pipes_; }
    // Empties the historian in place; the pipe goes on recording into the same object.
    void clear_control_message_history() override { historian_.clear(); }

    void set_scheduler_engine_access(const std::shared_ptr<Scheduler_engine_access>& access) override {
        std::lock_guard lock(access_mutex_);
        access_ = access;
    }

    std::shared_ptr<Scheduler_engine_access> scheduler_engine_access() const override {
        std::lock_guard lock(access_mutex_);
        return access_.lock();
    }

private:
    // The historian outlives the pipe that records into it.
    msg::controlmessages::v1::Control_message_historian historian_;
    std::shared_ptr<contracts::Control_message_pipe> control_pipe_;
    std::shared_ptr<contracts::Control_message_pipe> control_request_pipe_;
    Pipe_container pipes_{"Presentation_layer"};
    mutable std::mutex access_mutex_;  // guards access_
    std::weak_ptr<Scheduler_engine_access> access_;
};

} // namespace

// Each call makes its own historian, pipes and container, so two sides share no history.
std::shared_ptr<Presentation_side> make_control_presentation_side() {
    return std::make_shared<Control_presentation_side>();
}

} // namespace tavin::lyr::mgr
