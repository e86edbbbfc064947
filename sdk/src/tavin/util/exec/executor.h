#pragma once
// tavin::util::exec::Executor: a small worker pool: `Workers` blocking
// runnables on the process thread pool take tasks from one task queue and
// run them. The queue's policy (Smart or Fifo) bounds how much one producer
// may have waiting and keeps deliveries to one consumer in order, one at a
// time.
//
// Thread-safe: any thread may push. A task runs on one of the workers; with
// Smart, kind-1 tasks of one second key run one at a time in push order,
// kind-0 tasks run as soon as a worker is free. Destroying the executor
// closes the queue (pushes are refused), waits for running tasks and drops
// the waiting ones unrun. It must not be destroyed from one of its own tasks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/util/exec/detail/task_queue.h"
#include "tavin/util/exec/fifo.h"
#include "tavin/util/exec/smart.h"

namespace tavin::util::exec {

namespace detail {
void log_workers_started(std::size_t workers);
void log_workers_stopping(std::size_t workers);
void log_task_failure(const char* what) noexcept;
std::unique_ptr<run::Runnable_runner> start_worker(ext::bst::asio::Io_service_context& pool,
                                                   std::function<void()> step);
// Polls the condition, backing off from 20 us to 1 ms between looks, until
// it holds (true) or `within` has passed (false).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds within);
} // namespace detail

template <typename Policy, std::size_t Workers = 5>
class Executor {
public:
    using Key = typename Policy::Key_type;
    using Queue = detail::Task_queue<Key, Key, Policy>;

    // Starts the workers on the process thread pool, then opens the queue.
    // Throws Invalid_pointer when there is no thread pool.
    Executor() : pool_(check_pointer(ext::bst::asio::Io_service_context_singleton::instance())), queue_(std::make_shared<Queue>()) {
        runners_.reserve(Workers + 1);
        for (std::size_t i = 0; i < Workers; ++i)
            runners_.push_back(detail::start_worker(*pool_, [this] { run_tasks(); }));
        runners_.push_back(pool_->make_runner(queue_, 0));  // runs the queue now: it opens
        detail::log_workers_started(Workers);
    }

    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    ~Executor() { stop(); }

    // Closes the queue, waits for the running tasks and drops the waiting
    // ones; later pushes are refused. Idempotent; not from one of its own
    // tasks, nor concurrently with itself or the destructor.
    void stop() {
        if (runners_.empty()) return;
        detail::log_workers_stopping(Workers);
        // Last started first: the queue closes and wakes every worker, then
        // each worker is stopped after the task it may be running.
        while (!runners_.empty()) runners_.pop_back();
    }

    // Waits until no task waits or runs (tasks that running tasks push are
    // waited for too), or until `within` has passed. True when idle; false
    // at once when called from one of the executor's own tasks, which can
    // never see its executor idle.
    bool wait_idle(std::chrono::milliseconds within) const {
        if (queue_->on_worker()) return false;
        return detail::wait_until([this] { return queue_->idle(); }, within);
    }

    // True when the task was queued; false when the queue is closed or the
    // policy refused it. `function` is any `void()` callable; up to 64 bytes
    // of it are kept without an allocation.
    template <typename F>
    bool push(F&& function, Key first_key, Key second_key, std::int32_t kind) {
        return queue_->push(std::forward<F>(function), first_key, second_key, kind);
    }

    // After a refused push: waits until `first_key` may push again (true)
    // or the executor stops (false), instead of retrying in a loop. While
    // the sender is full, the caller runs the sender's oldest ready task
    // itself (in its turn, as a worker would take it), so a producer whose
    // workers are off their cores goes on; it sleeps, leaving the cores to
    // the workers, only when none of its tasks is ready. From one of the
    // executor's own tasks it answers at once without waiting.
    bool wait_for_room(Key first_key) { return queue_->wait_for_room(first_key, run_task); }

    // What a worker runs: takes tasks (waiting for them) and runs each
    // outside the queue's lock until the queue closes; a task that throws
    // is logged and still ends its running count.
    void run_tasks() { queue_->work(run_task); }

    Queue& queue() noexcept { return *queue_; }

private:
    static void run_task(detail::Task_function& function) noexcept {
        try {
            function();
        } catch (const std::exception& e) {
            detail::log_task_failure(e.what());
        } catch (...) {
            detail::log_task_failure("unknown exception");
        }
    }

    std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::shared_ptr<Queue> queue_;
    std::vector<std::unique_ptr<run::Runnable_runner>> runners_;  // in start order
};

} // namespace tavin::util::exec
