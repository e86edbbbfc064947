#pragma once
// tavin::util::bus::Executor_message_scheduler: runs each delivery as a task
// of its own executor (5 workers, Smart policy): keyed by the sending node,
// the receiving node and the receiving node's kind. A sender may have at
// most 10 deliveries waiting; a further one is refused and lost, and every
// such drop is counted and reported (a rate-limited Warning naming the
// sender). Deliveries of kind 1 to one receiver run one at a time in arrival
// order; kind-0 deliveries run in parallel on up to five workers; deliveries
// of the immediate kind run at once in the sender's thread, never refused.
//
// Destroying the scheduler stops its executor: running deliveries finish,
// waiting ones are dropped.
//
// A task holds the receiver's signal by address, not by a copy of its
// shared pointer: every worker would otherwise write the same reference
// count twice per delivery. The signal must therefore outlive the
// scheduler's executor, as a bus's node signals do: nodes stay until the
// bus goes, and the bus's scheduler goes (or is stopped) before them.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>

#include "tavin/util/bus/delivery.h"
#include "tavin/util/exec/executor.h"

namespace tavin::util::bus {

class Executor_message_scheduler {
public:
    using Executor = exec::Executor<exec::Smart<std::uint32_t, 10, 1>, 5>;

    // Starts the executor; throws Invalid_pointer when there is no thread
    // pool.
    Executor_message_scheduler();
    ~Executor_message_scheduler();
    Executor_message_scheduler(const Executor_message_scheduler&) = delete;
    Executor_message_scheduler& operator=(const Executor_message_scheduler&) = delete;

    template <typename Message, typename Signal>
    bool schedule(const Message& message, const std::shared_ptr<Signal>& signal, const Delivery_keys& keys) {
        if (keys.kind == immediate_kind) {
            (*signal)(message);
            return true;
        }
        // A copy of the message, not a `const` one: a const member would be
        // copied at every move of the task, which then could throw and
        // would need an allocation of its own.
        auto delivery = [message = message, receiver = signal.get()] { (*receiver)(message); };
        static_assert(exec::detail::Task_function::stores_inline<decltype(delivery)>,
                      "a delivery must fit in a task without an allocation");
        if (executor_->push(std::move(delivery), keys.sender, keys.receiver, keys.kind)) return true;
        report_refused(keys.sender);
        return false;
    }

    // Waits until no delivery waits or runs (see Executor::wait_idle).
    bool wait_idle(std::chrono::milliseconds within) const { return executor_->wait_idle(within); }

    // Stops the executor now (see Executor::stop): running deliveries
    // finish, waiting and later ones are dropped. Not from a delivery.
    void stop() { executor_->stop(); }

    // Deliveries refused because their sender had too many waiting.
    std::uint64_t dropped_deliveries() const noexcept { return dropped_.load(std::memory_order_relaxed); }

    Executor& executor() noexcept { return *executor_; }

private:
    void report_refused(std::uint32_t sender);

    struct Drop_reporter;

    std::atomic<std::uint64_t> dropped_{0};
    std::unique_ptr<Drop_reporter> reporter_;
    std::unique_ptr<Executor> executor_;  // last: stopped before the reporter goes
};

} // namespace tavin::util::bus
