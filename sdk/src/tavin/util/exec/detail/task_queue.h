#pragma once
// tavin::util::exec::detail::Task_queue: the queue of an executor. Do not
// include directly; use "tavin/util/exec/executor.h".
//
// Each task carries two keys and a kind. The policy refuses a push when the
// first key (the sender) has too many tasks waiting, and says whether a task
// of some kind may start while so many tasks of its second key (the
// receiver) are active. A task that may start at once goes to the ready
// list, which workers take in order; one that must wait goes to its
// receiver's own list, in push order, and moves to the ready list when a
// task of that receiver ends. A receiver's active tasks are the running
// ones and those of a waiting kind already let into the ready list.
//
// The queue is a non-blocking runnable: run opens it, stop closes it for
// good (pushes are refused, waiting workers get nothing).
//
// Hand-off: the first ready task a worker's task pushes is kept for that
// worker, which runs it as soon as its own task returns, before anything in
// the ready list: no wake-up, no thread switch, and the message stays on
// the core that made it. A later push of the same sender to the same
// receiver moves the kept task into the ready list ahead of it, so the two
// start in push order. A kept task is not in the ready list: an idle
// worker takes it only after spinning for ready tasks in vain (its worker's
// task runs on, or waits for it), or at a sleeper's periodic look (at most
// 50 ms). With a policy that takes
// strictly in push order the first task goes into the ready list, still
// without a wake-up.
//
// Wake-ups: other pushes wake a sleeping worker only when the ready tasks
// outnumber the workers already about to look for one. Up to two idle
// workers spin briefly before they sleep; each sleeper waits on a
// semaphore of its own.
//
// Thread-safe. One mutex guards the lists and counters; tasks run, and are
// built and destroyed, outside it. Nodes come from a free list, so a task
// in steady state costs no allocation.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <utility>
#include <vector>

#include "tavin/core/cpu_relax.h"
#include "tavin/run/runnable.h"
#include "tavin/util/exec/detail/key_table.h"
#include "tavin/util/exec/detail/task_function.h"

namespace tavin::util::exec::detail {

// The worker a thread is, if any, whether its current task has already
// kept one ready task for the worker itself, and that task while it waits
// for the worker (the queue's node; read and written under the queue's
// lock only).
struct Worker_context {
    const void* queue = nullptr;
    bool kept_one = false;
    void* kept = nullptr;
};
Worker_context& worker_context() noexcept;

template <typename First_key, typename Second_key, typename Policy>
class Task_queue final : public run::Runnable {
public:
    struct Task {
        Task_function function;
        First_key first_key{};
        Second_key second_key{};
        std::int32_t kind = 0;
    };

    Task_queue() = default;
    Task_queue(const Task_queue&) = delete;
    Task_queue& operator=(const Task_queue&) = delete;

    int type() const override { return run::Runnable::non_blocking; }

    void run() override {
        std::lock_guard lock(mutex_);
        running_.store(true, std::memory_order_relaxed);
    }

    void stop() override {
        Sleeper* sleepers = nullptr;
        {
            std::lock_guard lock(mutex_);
            running_.store(false, std::memory_order_relaxed);
            sleepers = std::exchange(sleepers_, nullptr);
            for (Sleeper* s = sleepers; s; s = s->next) ++waking_;
        }
        while (sleepers) std::exchange(sleepers, sleepers->next)->woken.release();
    }

    bool is_running() const noexcept { return running_.load(std::memory_order_relaxed); }

    // True when the task was queued; false when the queue is not running or
    // the policy refused it (the function is then destroyed unrun).
    template <typename F>
    bool push(F&& function, First_key first_key, Second_key second_key, std::int32_t kind) {
        Task_function callable(std::forward<F>(function));
        Sleeper* wake = nullptr;
        {
            const auto lock = lock_quickly();
            if (!running_.load(std::memory_order_relaxed)) return false;
            std::uint32_t& queued = queued_by_first_key_[first_key];
            if (!Policy::accepts(queued)) return false;
            Node* node = allocate();
            node->task.function = std::move(callable);
            node->task.first_key = first_key;
            node->task.second_key = second_key;
            node->task.kind = kind;
            ++queued;
            ++waiting_;
            node->holds_receiver = false;
            if (may_wait(kind)) {
                Receiver& receiver = receivers_[second_key];
                if (!receiver.waiting.empty() || !Policy::may_take(kind, receiver.active)) {
                    receiver.waiting.push_back(node);
                    return true;  // its receiver's end lets it in
                }
                ++receiver.active;
                node->holds_receiver = true;
            }
            auto& context = worker_context();
            if (context.queue != this) {
                make_ready(node);
                wake = claim_wake_up();
            } else if (!context.kept_one) {
                context.kept_one = true;
                if constexpr (runs_own_first) context.kept = node;
                else make_ready(node);
            } else {
                // A later delivery of the same sender to the same receiver
                // must not start before the kept one: it goes first.
                if constexpr (runs_own_first) {
                    auto* kept = static_cast<Node*>(context.kept);
                    if (kept && kept->task.first_key == first_key && kept->task.second_key == second_key) {
                        make_ready(kept);
                        context.kept = nullptr;
                    }
                }
                make_ready(node);
                wake = claim_wake_up();
            }
        }
        if (wake) wake->woken.release();
        return true;
    }

    // Blocks until a task may be taken (then counts it as running) or the
    // queue stops (then gives nothing).
    std::optional<Task> pop() {
        std::unique_lock lock(mutex_);
        return take(lock);
    }

    // Ends the running count of a popped task; a waiting task of its
    // receiver may now be taken.
    void complete(const Task& task) {
        Sleeper* wake = nullptr;
        {
            std::lock_guard lock(mutex_);
            release(task);
            wake = claim_wake_up();
        }
        if (wake) wake->woken.release();
    }

    // The loop of one worker: takes tasks and runs them through `run_task`
    // (which must not throw) until the queue stops. Ending a task and taking
    // the next is one lock.
    template <typename Run>
    void work(Run&& run_task) {
        auto& context = worker_context();
        const void* outer = std::exchange(context.queue, this);
        void* outer_kept = std::exchange(context.kept, nullptr);
        const bool outer_kept_one = context.kept_one;
        {
            std::lock_guard lock(mutex_);
            workers_.push_back(&context);
        }
        std::optional<Task> task;
        for (;;) {
            Sleeper* wake = nullptr;
            {
                auto lock = lock_quickly();
                if (task) release(*task);
                if (context.kept && running_.load(std::memory_order_relaxed))
                    task = start(static_cast<Node*>(std::exchange(context.kept, nullptr)));
                else
                    task = take(lock);
                if (task) wake = claim_wake_up();
                if (!task) {
                    // Closed: a task still kept stays unrun; its node goes with the queue.
                    context.kept = nullptr;
                    std::erase(workers_, &context);
                }
            }
            if (wake) wake->woken.release();
            if (!task) break;
            context.kept_one = false;
            run_task(task->function);
            task->function.reset();  // what the task holds goes outside the lock
        }
        context.queue = outer;
        context.kept = outer_kept;
        context.kept_one = outer_kept_one;
    }

    // Tasks waiting (not running) in the queue.
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

private:
    struct Node {
        Task task;
        Node* next = nullptr;
        bool holds_receiver = false;  // counted in its receiver's active tasks
    };

    struct Node_list {
        Node* head = nullptr;
        Node* tail = nullptr;

        bool empty() const noexcept { return head == nullptr; }
        void push_back(Node* node) noexcept {
            node->next = nullptr;
            (tail ? tail->next : head) = node;
            tail = node;
        }
        Node* pop_front() noexcept {
            Node* node = head;
            head = node->next;
            if (!head) tail = nullptr;
            return node;
        }
    };

    // A sleeping worker, on its own stack while it waits.
    struct Sleeper {
        std::binary_semaphore woken{0};
        Sleeper* next = nullptr;
    };

    struct Receiver {
        std::uint32_t active = 0;
        Node_list waiting;  // in push order
    };

    static constexpr std::uint32_t max_spinners = 2;
    // A worker runs the first ready delivery its own task pushed as soon as
    // that task returns, before anything in the ready list: the delivery
    // stays on the core that made it, without a hand-off to another worker.
    // Not with a policy that takes strictly in push order.
    static constexpr bool runs_own_first = !requires { Policy::in_push_order; };
    // A sleeper looks at the ready list this often even when nobody woke
    // it: a task a worker kept for itself still runs if that worker's
    // current task blocks.
    static constexpr std::chrono::milliseconds sleep_check_interval{50};

    // The lists are held for a few dozen nanoseconds: a contended lock is
    // usually free again before a sleep on it would even start.
    std::unique_lock<std::mutex> lock_quickly() {
        std::unique_lock lock(mutex_, std::try_to_lock);
        for (int i = 0; i < 200 && !lock.owns_lock(); ++i) {
            cpu_relax();
            lock.try_lock();
        }
        if (!lock.owns_lock()) lock.lock();
        return lock;
    }

    static constexpr bool may_wait(std::int32_t kind) noexcept {
        return !Policy::may_take(kind, std::numeric_limits<std::uint32_t>::max());
    }

    void make_ready(Node* node) noexcept {
        ready_.push_back(node);
        ready_count_.store(ready_count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // Picks a sleeper to wake when the ready tasks outnumber the workers
    // about to look for one (the spinning ones and those being woken). The
    // caller releases it after unlocking.
    Sleeper* claim_wake_up() noexcept {
        if (!sleepers_ || ready_count_.load(std::memory_order_relaxed) <= spinners_ + waking_) return nullptr;
        ++waking_;
        return std::exchange(sleepers_, sleepers_->next);
    }

    std::optional<Task> take(std::unique_lock<std::mutex>& lock) {
        Sleeper self;
        while (running_.load(std::memory_order_relaxed) && ready_.empty()) {
            if (spinners_ < max_spinners) {
                // A few idle workers spin, so a busy pipeline needs no
                // wake-ups; the others sleep.
                ++spinners_;
                lock.unlock();
                spin();
                lock = lock_quickly();
                --spinners_;
                if (!running_.load(std::memory_order_relaxed) || !ready_.empty()) break;
                // A kept task whose worker has not come back for it within
                // the spin (its task runs on, or waits for it) runs here.
                if (Node* kept = steal_kept()) return start(kept);
            }
            self.next = std::exchange(sleepers_, &self);
            lock.unlock();
            const bool woken = self.woken.try_acquire_for(sleep_check_interval);
            lock = lock_quickly();
            if (!woken && unlist(&self)) {
                // A delivery kept by a worker whose task is still running
                // (and may wait for it) runs here instead.
                if (!running_.load(std::memory_order_relaxed) || !ready_.empty()) continue;
                if (Node* kept = steal_kept()) return start(kept);
                continue;
            }
            if (!woken) {
                // Claimed just as the wait ran out: its release is under way.
                lock.unlock();
                self.woken.acquire();
                lock = lock_quickly();
            }
            --waking_;
        }
        if (!running_.load(std::memory_order_relaxed)) return std::nullopt;
        Node* node = ready_.pop_front();
        ready_count_.store(ready_count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
        return start(node);
    }

    // Counts a ready node's task as running and gives it out.
    std::optional<Task> start(Node* node) {
        --waiting_;
        --queued_by_first_key_[node->task.first_key];
        if (!node->holds_receiver) ++receivers_[node->task.second_key].active;
        std::optional<Task> task(std::move(node->task));
        free(node);
        return task;
    }

    // Takes a delivery some worker keeps for itself, if any.
    Node* steal_kept() noexcept {
        for (Worker_context* worker : workers_)
            if (worker->kept) return static_cast<Node*>(std::exchange(worker->kept, nullptr));
        return nullptr;
    }

    // Takes a sleeper off the list unless a wake-up has claimed it.
    bool unlist(Sleeper* sleeper) noexcept {
        for (Sleeper** link = &sleepers_; *link; link = &(*link)->next) {
            if (*link == sleeper) {
                *link = sleeper->next;
                return true;
            }
        }
        return false;
    }

    // Ends a task's hold on its receiver and lets the receiver's waiting
    // tasks into the ready list as far as the policy allows.
    void release(const Task& task) {
        Receiver& receiver = receivers_[task.second_key];
        --receiver.active;
        while (!receiver.waiting.empty() && Policy::may_take(receiver.waiting.head->task.kind, receiver.active)) {
            Node* node = receiver.waiting.pop_front();
            node->holds_receiver = true;
            ++receiver.active;
            make_ready(node);
        }
    }

    // Waits a few microseconds for a task before the worker sleeps: in a
    // busy pipeline the next task is usually that close.
    void spin() const noexcept {
        using Clock = std::chrono::steady_clock;
        const auto end = Clock::now() + std::chrono::microseconds(20);
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (ready_count_.load(std::memory_order_relaxed) != 0 || !running_.load(std::memory_order_relaxed))
                    return;
                cpu_relax();
            }
            if (Clock::now() >= end) return;
        }
    }

    Node* allocate() {
        if (!free_) {
            constexpr std::size_t chunk_size = 64;
            chunks_.push_back(std::make_unique<Node[]>(chunk_size));
            Node* chunk = chunks_.back().get();
            for (std::size_t i = 0; i < chunk_size; ++i) {
                chunk[i].next = free_;
                free_ = &chunk[i];
            }
        }
        Node* node = free_;
        free_ = node->next;
        return node;
    }

    void free(Node* node) noexcept {
        node->next = free_;
        free_ = node;
    }

    mutable std::mutex mutex_;  // guards everything below but the atomics
    std::atomic<bool> running_{false};                 // written under the mutex
    std::atomic<std::size_t> ready_count_{0};          // written under the mutex; read by spinners
    Node_list ready_;                                  // in the order tasks became ready
    Key_table<First_key, std::uint32_t> queued_by_first_key_;  // waiting tasks per sender
    Key_table<Second_key, Receiver> receivers_;
    std::size_t waiting_ = 0;
    Sleeper* sleepers_ = nullptr;  // the latest first: its cache is the warmest
    std::uint32_t spinners_ = 0;
    std::uint32_t waking_ = 0;  // sleepers released, not yet back under the lock
    Node* free_ = nullptr;
    std::vector<Worker_context*> workers_;  // of the threads in work()
    // Waiting tasks left at destruction are destroyed unrun with their nodes.
    std::vector<std::unique_ptr<Node[]>> chunks_;
};

} // namespace tavin::util::exec::detail
