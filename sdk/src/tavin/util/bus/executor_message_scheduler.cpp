#include "tavin/util/bus/executor_message_scheduler.h"

#include <mutex>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"

namespace tavin::util::bus {

struct Executor_message_scheduler::Drop_reporter {
    std::mutex mutex;  // guards the limiter
    log::Rate_limiter limiter{boost::posix_time::seconds(5)};
};

Executor_message_scheduler::Executor_message_scheduler()
    : reporter_(std::make_unique<Drop_reporter>()), executor_(std::make_unique<Executor>()) {}

Executor_message_scheduler::~Executor_message_scheduler() = default;

void Executor_message_scheduler::report_refused(std::uint32_t sender) {
    // A closed queue (the owner is shutting down) is not back-pressure.
    if (!executor_->queue().is_running()) return;
    const std::uint64_t dropped = dropped_.fetch_add(1, std::memory_order_relaxed) + 1;
    log::Entry entry(log::Severity::Warning);
    {
        std::lock_guard lock(reporter_->mutex);
        reporter_->limiter.apply(entry);
    }
    // Drops come in bursts under overload: a folded one costs no formatting.
    if (!entry.enabled) return;
    const std::string sender_text = sender == no_sender ? std::string("unnamed") : std::to_string(sender);
    entry.write(format(Text::format("Executor: delivery from sender %s dropped: the sender has 10 deliveries "
                                    "waiting (%s dropped in total)."),
                       sender_text, std::to_string(dropped)));
}

} // namespace tavin::util::bus
