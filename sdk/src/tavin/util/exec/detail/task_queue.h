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
// worker takes it only after spinning for ready tasks in vain for 20 us
// (its worker's task runs on, or waits for it), or at a sleeper's periodic
// look (at most 50 ms). With a policy that takes strictly in push order the
// first task goes into the ready list, still without a wake-up.
//
// Inbox: a thread that is not one of the workers (a source feeding the
// engine) pushes without the lock, onto an inbox the lock's next holder
// empties into the lists in push order before it looks at them, so a
// source does not contend with the workers for the lock at every message.
// Its node comes from a stack of spare nodes, topped up from the free list
// whenever the inbox is drained.
// The first pushes of a key, and any push when no node is spare, take the
// lock (emptying the inbox first, so order holds).
//
// Busy machine: while more threads want to run than there are cores (a
// worker finds the kernel took its core away, or a spinner finds itself
// preempted), nobody spins and no sleeper is woken to stand by: a spinner
// would take its slice from a worker or producer with work, and a woken
// sleeper waits for a core as long as a running worker takes to come back.
// A wake-up then also counts workers whose task has just started as
// looking (see claim_wake_up).
//
// Wake-ups: other pushes wake a sleeping worker only when the ready tasks
// outnumber the workers already about to look for one; a push onto the
// inbox takes the lock, and wakes one, only when a worker sleeps and none
// spins or is being woken (a spinner empties the inbox once it stops, a
// woken worker once it is back under the lock, and a worker reads the inbox
// again after it counts itself asleep). A worker that starts a task while no
// other looks for one wakes a sleeper to stand by, so the wake-up is paid on
// a worker rather than by the next push. A push onto earlier pushes still in
// the inbox wakes nobody: those made sure of a worker. Up to two idle workers
// spin before they sleep, 20 us after the last push or task they saw; each
// sleeper waits on a wake-up of its own (a futex word, see Wake_up).
//
// Room: a producer whose push was refused may wait for room
// (`wait_for_room`) instead of retrying. Given a way to run tasks, it first
// runs its sender's oldest ready tasks itself, under one lock, down to half
// the limit ("caller runs"): each sender keeps its ready tasks in a chain of
// their own beside the ready list, which is doubly linked, so they are
// found and taken out at once. With none ready, it spins briefly, then
// sleeps on the room condition until half its sender's waiting tasks have
// started or the queue stops. Only a start that finds the sender marked as
// waited for takes the room mutex.
//
// Thread-safe. One mutex guards the lists; tasks run, and are built and
// destroyed, outside it. The counts (waiting tasks per sender, active tasks
// per receiver) are atomic, so a worker's own kept delivery is pushed and
// started (one of a waiting kind claims its receiver by exchange, when the
// receiver has nothing waiting and room for it), one of a waiting kind let
// in under the mutex is started, and a task whose receiver has nothing
// waiting ends, without the mutex: a chain of such hops on one worker
// touches the lock the other workers and the senders share at most once
// a hop, and not at all while nobody else uses its receivers.
// A receiver that has tasks waiting is marked; a task that ends on it takes
// the mutex to let the next one in. Nodes come from a free list (and one
// spare per worker, for its kept delivery, and the inbox's spare stack), so
// a task in steady state costs no allocation.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "tavin/core/cpu_relax.h"
#include "tavin/core/futex.h"
#include "tavin/run/runnable.h"
#include "tavin/util/exec/detail/key_table.h"
#include "tavin/util/exec/detail/task_function.h"

namespace tavin::util::exec::detail {

// The worker a thread is, if any, whether its current task has already
// kept one ready task for the worker itself, that task while it waits for
// the worker (the queue's node: the worker or, under the queue's lock, an
// idle worker takes it by exchange), and the worker's spare node for the
// next one (its own thread only).
struct Worker_context {
    const void* queue = nullptr;
    const void* running_for = nullptr;  // a queue one of whose tasks a producer runs (wait_for_room)
    bool kept_one = false;
    std::atomic<void*> kept{nullptr};
    void* spare = nullptr;
    // The thread's involuntary context switches at its last look, and when
    // that was (steady clock ticks): see Task_queue::may_spin_now.
    std::uint64_t switches_seen = 0;
    std::int64_t switches_looked = 0;
    // When its current task started (steady clock ticks), 0 between tasks
    // and while spinning is not paused; read by wake-ups under the queue's
    // lock.
    std::atomic<std::int64_t> task_started{0};
};
Worker_context& worker_context() noexcept;

// How often the kernel has taken the calling thread's core away while the
// thread could have run on (its involuntary context switches so far).
std::uint64_t involuntary_switches() noexcept;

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
            for (Sleeper* s = sleepers; s; s = s->next) {
                waking_.fetch_add(1, std::memory_order_seq_cst);
                sleeping_.fetch_sub(1, std::memory_order_seq_cst);
            }
        }
        while (sleepers) std::exchange(sleepers, sleepers->next)->woken.release();
        // Producers waiting for room give up: the running flag is read
        // under the room mutex, so none misses this.
        {
            std::lock_guard lock(room_mutex_);
            room_.notify_all();
        }
        // Tasks producers run while they wait for room end before the stop
        // does, as the workers' do (not waited for from inside one).
        if (worker_context().running_for == this) return;
        for (std::uint32_t n = callers_.load(std::memory_order_seq_cst); n != 0; n = callers_.load(std::memory_order_seq_cst))
            futex_wait(callers_, n);
    }

    bool is_running() const noexcept { return running_.load(std::memory_order_relaxed); }

    // True when the task was queued; false when the queue is not running or
    // the policy refused it (the function is then destroyed unrun).
    template <typename F>
    bool push(F&& function, First_key first_key, Second_key second_key, std::int32_t kind) {
        Task_function callable(std::forward<F>(function));
        auto& context = worker_context();
        if constexpr (runs_own_first) {
            if (context.queue == this && !context.kept_one) {
                if (const auto pushed = keep_quickly(callable, first_key, second_key, kind, context)) return *pushed;
            }
        }
        if (context.queue != this) {
            if (const auto pushed = push_quickly(callable, first_key, second_key, kind)) return *pushed;
        }
        Sleeper* wake = nullptr;
        {
            const auto lock = lock_quickly();
            if (!running_.load(std::memory_order_relaxed)) return false;
            drain_inbox();  // earlier pushes first
            Sender& sender = senders_[first_key];
            if (!count_in(sender)) return false;
            Node* node = allocate();
            if (context.queue != this) refill_spares();  // the next pushes go without the lock
            fill(node, callable, first_key, second_key, kind, &sender, &receivers_[second_key]);
            if (!let_in(node)) return true;  // its receiver's end lets it in
            if (context.queue != this) {
                make_ready(node);
                wake = claim_wake_up();
            } else if (!context.kept_one) {
                context.kept_one = true;
                if constexpr (runs_own_first) {
                    // The worker's spare goes back: the kept node becomes
                    // its spare when the task starts, which then needs no
                    // lock.
                    if (context.spare) free(static_cast<Node*>(std::exchange(context.spare, nullptr)));
                    context.kept.store(node, std::memory_order_release);
                } else {
                    make_ready(node);
                }
            } else {
                // A later delivery of the same sender to the same receiver
                // must not start before the kept one: it goes first.
                if constexpr (runs_own_first) {
                    auto* kept = static_cast<Node*>(context.kept.load(std::memory_order_relaxed));
                    if (kept && kept->task.first_key == first_key && kept->task.second_key == second_key) {
                        context.kept.store(nullptr, std::memory_order_relaxed);
                        make_ready(kept);
                    }
                }
                make_ready(node);
                wake = claim_wake_up();
            }
        }
        if (wake) wake->woken.release();
        return true;
    }

    // Waits until the policy would take a push of `first_key` now, or the
    // queue stops: true when there is room (another producer of the same
    // sender may still take it first), false when the queue is not
    // running. Spins a few microseconds, then sleeps until a waiting task
    // of that sender starts. From one of the queue's own workers it does
    // not wait (the room may only come from itself): it answers at once.
    bool wait_for_room(First_key first_key) {
        auto none = [](Task_function&) noexcept {};
        return wait_for_room(first_key, none, false);
    }

    // The same, but while the sender is full the caller runs the sender's
    // oldest ready tasks itself through `run_task` (which must not throw),
    // as a worker would, until half its limit waits: on a machine whose
    // cores are all busy the workers may be off their cores for
    // milliseconds, while the caller is on one. Only ready tasks are taken
    // (a kind-1 task waiting for its receiver stays), oldest first, so
    // what a worker may start the caller may start, in the same order; a
    // task it runs counts as running (idle() sees it, stop() waits for
    // it). The caller spins and sleeps as above only when none of its
    // sender's tasks is ready.
    template <typename Run>
    bool wait_for_room(First_key first_key, Run&& run_task) {
        return wait_for_room(first_key, run_task, true);
    }

private:
    template <typename Run>
    bool wait_for_room(First_key first_key, Run& run_task, bool caller_runs) {
        Sender* sender = senders_.find(first_key);
        if (!sender) {
            std::lock_guard lock(mutex_);
            if (!running_.load(std::memory_order_relaxed)) return false;
            sender = &senders_[first_key];
        }
        const auto has_room = [sender] { return Policy::accepts(sender->queued.load(std::memory_order_seq_cst)); };
        if (on_worker()) return running_.load(std::memory_order_acquire) && has_room();
        // Refused, the caller runs its sender's oldest ready tasks at once:
        // on a machine whose cores are all busy, looking on while the workers
        // wait for a core costs the caller's own share of one. When none is
        // ready (they run, or wait for their receivers), it spins a little,
        // then sleeps.
        bool may_run = caller_runs;
        const int spins = may_spin() ? room_spins : 0;
        for (int i = 0; i < spins || may_run; ++i) {
            if (!running_.load(std::memory_order_acquire)) return false;
            if (has_room()) return true;
            if (may_run) {
                if (run_oldest_of(*sender, run_task)) {
                    i = 0;
                    continue;
                }
                may_run = false;
            }
            cpu_relax();
        }
        // Asleep, it waits until half the sender's tasks have started, so
        // a wake-up is worth several pushes and the workers have tasks while
        // the producer comes back.
        std::unique_lock lock(room_mutex_);
        for (;;) {
            // Marked before the count is read: a start either is counted
            // here, or sees the mark and wakes this wait.
            sender->room_wanted.store(true, std::memory_order_seq_cst);
            if (!running_.load(std::memory_order_seq_cst)) return false;
            if (sender->queued.load(std::memory_order_seq_cst) <= room_mark) return true;
            room_.wait(lock);
        }
    }

public:
    // Blocks until a task may be taken (then counts it as running) or the
    // queue stops (then gives nothing).
    std::optional<Task> pop() {
        std::unique_lock lock(mutex_);
        Receiver* receiver = nullptr;
        return take(lock, receiver);
    }

    // Ends the running count of a popped task; a waiting task of its
    // receiver may now be taken.
    void complete(const Task& task) {
        Sleeper* wake = nullptr;
        {
            std::lock_guard lock(mutex_);
            Receiver& receiver = receivers_[task.second_key];
            receiver.active.fetch_sub(1, std::memory_order_seq_cst);
            admit(receiver);
            wake = claim_wake_up();
        }
        if (wake) wake->woken.release();
    }

    // The loop of one worker: takes tasks and runs them through `run_task`
    // (which must not throw) until the queue stops. Ending a task and taking
    // the next is one lock at most: none for the worker's own kept task
    // when nothing waits for the ended task's receiver.
    template <typename Run>
    void work(Run&& run_task) {
        auto& context = worker_context();
        const void* outer = std::exchange(context.queue, this);
        void* outer_kept = context.kept.exchange(nullptr, std::memory_order_relaxed);
        void* outer_spare = std::exchange(context.spare, nullptr);
        const bool outer_kept_one = context.kept_one;
        {
            std::lock_guard lock(mutex_);
            workers_.push_back(&context);
            context.spare = allocate();
        }
        context.switches_seen = involuntary_switches();
        context.switches_looked = Clock::now().time_since_epoch().count();
        std::optional<Task> task;
        Receiver* receiver = nullptr;  // the running task's
        for (;;) {
            // Ending the task and starting the kept one need no lock unless
            // the receiver has tasks waiting.
            const bool admits = task && ends_quickly(*receiver);
            if (task && !admits && !context.spare && running_.load(std::memory_order_acquire)) {
                if (auto* kept = static_cast<Node*>(context.kept.exchange(nullptr, std::memory_order_acquire))) {
                    task = start(kept, receiver);
                    context.spare = kept;
                    run(run_task, context, *task);
                    continue;
                }
            }
            Sleeper* wake = nullptr;
            {
                auto lock = lock_quickly();
                if (admits) admit(*receiver);
                Node* kept = running_.load(std::memory_order_relaxed)
                                 ? static_cast<Node*>(context.kept.exchange(nullptr, std::memory_order_acquire))
                                 : nullptr;
                if (kept) {
                    task = start(kept, receiver);
                    if (context.spare) free(kept);
                    else context.spare = kept;
                } else {
                    task = take(lock, receiver);
                }
                if (task) wake = claim_wake_up(true);
                if (!task) {
                    // Closed: a task still kept stays unrun; its node goes with the queue.
                    context.kept.store(nullptr, std::memory_order_relaxed);
                    std::erase(workers_, &context);
                }
            }
            if (wake) wake->woken.release();
            if (!task) break;
            run(run_task, context, *task);
        }
        context.queue = outer;
        context.kept.store(outer_kept, std::memory_order_relaxed);
        context.spare = outer_spare;
        context.kept_one = outer_kept_one;
    }

    // Whether no task waits or runs. A task counts until its function has
    // returned and been destroyed.
    bool idle() const {
        std::lock_guard lock(mutex_);
        if (inbox_.load(std::memory_order_seq_cst)) return false;
        bool busy = false;
        senders_.for_each([&](const Sender& sender) { busy = busy || sender.queued.load(std::memory_order_seq_cst) != 0; });
        receivers_.for_each(
            [&](const Receiver& receiver) { busy = busy || receiver.active.load(std::memory_order_seq_cst) != 0; });
        return !busy;
    }

    // Whether the calling thread is one of this queue's workers (its task
    // then counts as running).
    bool on_worker() const noexcept {
        const auto& context = worker_context();
        return context.queue == this || context.running_for == this;
    }

    // Tasks waiting (not running) in the queue.
    std::size_t size() const {
        std::lock_guard lock(mutex_);
        std::size_t waiting = 0;
        senders_.for_each([&](const Sender& sender) { waiting += sender.queued.load(std::memory_order_relaxed); });
        return waiting;
    }

private:
    static constexpr std::size_t cache_line = 64;

    struct Node;

    // Each record on a cache line of its own: workers carrying messages
    // through neighbouring nodes do not contend for one line.
    struct alignas(cache_line) Sender {
        std::atomic<std::uint32_t> queued{0};  // waiting tasks
        std::atomic<bool> room_wanted{false};  // a producer waits (or waited) for room
        // Its tasks in the ready list, in that order (through sender_next);
        // under the mutex.
        Node* ready_first = nullptr;
        Node* ready_last = nullptr;
    };

    struct Receiver;

    struct Node {
        Task task;
        Node* next = nullptr;
        Node* prev = nullptr;         // in the ready list
        Node* sender_next = nullptr;  // its sender's next ready task
        Sender* sender = nullptr;
        Receiver* receiver = nullptr;
        bool holds_receiver = false;  // counted in its receiver's active tasks
    };

    struct Node_list {
        Node* head = nullptr;
        Node* tail = nullptr;

        bool empty() const noexcept { return head == nullptr; }
        void push_back(Node* node) noexcept {
            node->next = nullptr;
            node->prev = tail;
            (tail ? tail->next : head) = node;
            tail = node;
        }
        // Takes out any of its nodes.
        void unlink(Node* node) noexcept {
            (node->prev ? node->prev->next : head) = node->next;
            (node->next ? node->next->prev : tail) = node->prev;
        }
        Node* pop_front() noexcept {
            Node* node = head;
            unlink(node);
            return node;
        }
    };

    // A worker's wake-up, released at most once per sleep: a word the
    // sleeper sleeps on in the kernel (not std::binary_semaphore, which on
    // a busy machine polls with sleeps, see tavin/core/futex.h). The
    // sleeper marks the word before it enters the kernel, and a release
    // makes the wake call only then: a sleeper still looking at the word
    // (it stays awake a while first) costs its waker no system call. The
    // wake call uses only the word's address, so the sleeper may return,
    // and its wake-up go, as soon as the word reads released.
    class Wake_up {
    public:
        void release() noexcept {
            if (state_.exchange(released, std::memory_order_acq_rel) == in_kernel) futex_wake(state_, 1);
        }
        // Looks at the word for `awake` first: a release that soon saves
        // the trip into the kernel and back.
        bool try_acquire_for(std::chrono::milliseconds within, std::chrono::microseconds awake) noexcept {
            const auto start = Clock::now();
            for (int i = 0; awake.count() > 0 && state_.load(std::memory_order_relaxed) == idle; ++i) {
                if (i % 64 == 63 && Clock::now() - start >= awake) break;
                cpu_relax();
            }
            const auto deadline = start + within;
            for (;;) {
                if (announce()) return take();
                const auto left = deadline - Clock::now();
                if (left <= Clock::duration::zero()) {
                    // Withdrawn, unless a release came meanwhile.
                    std::uint32_t expected = in_kernel;
                    if (state_.compare_exchange_strong(expected, idle, std::memory_order_acquire)) return false;
                    return take();
                }
                futex_wait(state_, in_kernel, left);
            }
        }
        void acquire() noexcept {
            while (!announce()) futex_wait(state_, in_kernel);
            take();
        }

    private:
        static constexpr std::uint32_t idle = 0;
        static constexpr std::uint32_t released = 1;
        static constexpr std::uint32_t in_kernel = 2;  // the sleeper may be in the kernel

        // Marks the sleeper as about to wait in the kernel; true when the
        // word reads released instead.
        bool announce() noexcept {
            std::uint32_t expected = idle;
            return !state_.compare_exchange_strong(expected, in_kernel, std::memory_order_acquire) &&
                   expected == released;
        }
        bool take() noexcept {
            state_.store(idle, std::memory_order_relaxed);
            return true;
        }

        std::atomic<std::uint32_t> state_{idle};
    };

    // A sleeping worker, on its own stack while it waits.
    struct Sleeper {
        Wake_up woken;
        Sleeper* next = nullptr;
    };

    struct alignas(cache_line) Receiver {
        // Running tasks and those of a waiting kind let into the ready list.
        std::atomic<std::uint32_t> active{0};
        std::atomic<bool> has_waiting{false};  // written under the mutex
        Node_list waiting;                     // in push order; under the mutex
    };

    using Clock = std::chrono::steady_clock;

    static constexpr std::uint32_t max_spinners = 2;
    static constexpr std::chrono::microseconds spin_time{20};
    // 64 pauses take a few microseconds on a core of its own: a look at the
    // clock that far apart means the spinner lost its core.
    static constexpr std::chrono::microseconds preempted_gap{200};
    static constexpr std::chrono::milliseconds spin_pause{100};
    static constexpr std::chrono::milliseconds switches_look_interval{1};
    static constexpr std::chrono::microseconds recent_start{200};
    static constexpr std::size_t busy_backlog = 8;
    static constexpr std::chrono::microseconds awake_before_sleep{50};
    static constexpr std::uint32_t spare_target = 32;
    // Half the tasks a sender may have waiting: a producer asleep for room
    // is woken when no more wait.
    static constexpr std::uint32_t push_limit() noexcept {
        std::uint32_t limit = 0;
        while (limit < 65536 && Policy::accepts(limit)) ++limit;
        return limit;
    }
    static constexpr std::uint32_t room_mark = push_limit() / 2;
    // Looks at the sender's count before a producer sleeps for room: a few
    // microseconds, about a task's start on a worker that is running.
    static constexpr int room_spins = 256;
    // At most this many tasks a waiting producer takes to run at once.
    static constexpr std::size_t caller_batch = 16;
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
        Sender& sender = *node->sender;
        node->sender_next = nullptr;
        (sender.ready_last ? sender.ready_last->sender_next : sender.ready_first) = node;
        sender.ready_last = node;
        ready_count_.store(ready_count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }

    // Takes a node out of the ready list: the list's first, or its
    // sender's first ready one (the list's first is its sender's too).
    void take_ready(Node* node) noexcept {
        ready_.unlink(node);
        Sender& sender = *node->sender;
        sender.ready_first = node->sender_next;
        if (!sender.ready_first) sender.ready_last = nullptr;
        ready_count_.store(ready_count_.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    }

    // Picks a sleeper to wake when the ready tasks outnumber the workers
    // about to look for one (the spinning ones and those being woken), or,
    // for a worker starting a task, when none looks. The caller releases it
    // after unlocking.
    //
    // While the machine's cores are all busy (no spinning, see
    // may_spin_now) a sleeper woken waits for a core too, often longer than
    // a running worker takes to come back for the next task, and each
    // wake-up costs a system call and a thread switch of the time slice the
    // workers share: the workers whose task started within `recent_start`
    // count as looking, and a sleeper is woken only when none looks or the
    // ready tasks exceed those by `busy_backlog`. A task running longer
    // than that stops counting, so the next push or start wakes a sleeper
    // for what waits; the worker starting a task does not count (its task
    // may wait for one of those ready), so a second worker comes for them.
    Sleeper* claim_wake_up(bool keep_one_looking = false) noexcept {
        if (!sleepers_) return nullptr;
        std::uint32_t looking = spinning_.load(std::memory_order_relaxed) + waking_.load(std::memory_order_relaxed);
        const std::size_t ready = ready_count_.load(std::memory_order_relaxed);
        if (may_spin()) {
            if (ready <= looking && !(keep_one_looking && looking == 0)) return nullptr;
        } else {
            const auto recent = (Clock::now() - recent_start).time_since_epoch().count();
            for (const Worker_context* worker : workers_)
                if (worker->task_started.load(std::memory_order_relaxed) > recent) ++looking;
            if (ready == 0 || (looking != 0 && ready <= looking + busy_backlog)) return nullptr;
        }
        waking_.fetch_add(1, std::memory_order_seq_cst);
        sleeping_.fetch_sub(1, std::memory_order_seq_cst);
        return std::exchange(sleepers_, sleepers_->next);
    }

    std::optional<Task> take(std::unique_lock<std::mutex>& lock, Receiver*& receiver) {
        Sleeper self;
        std::optional<Clock::time_point> first_spin;
        auto& context = worker_context();
        while (running_.load(std::memory_order_relaxed) && !has_ready()) {
            const bool spins = may_spin_now(context);
            if (spins && spinning_.load(std::memory_order_relaxed) < max_spinners) {
                // A few idle workers spin, so a busy pipeline needs no
                // wake-ups; the others sleep.
                spinning_.fetch_add(1, std::memory_order_seq_cst);
                lock.unlock();
                const auto now = Clock::now();
                if (!first_spin) first_spin = now;
                const bool stirred = spin(now + spin_time);
                lock = lock_quickly();
                // Counted out before the inbox is read: a push without the
                // lock either sees no spinner and makes sure a worker comes,
                // or is in the inbox now.
                spinning_.fetch_sub(1, std::memory_order_seq_cst);
                if (!running_.load(std::memory_order_relaxed) || has_ready()) break;
                // A kept task whose worker has not come back for it within
                // a spin's time (its task runs on, or waits for it) runs
                // here.
                if (!stirred || Clock::now() - *first_spin >= spin_time) {
                    if (Node* kept = steal_kept()) return start_and_free(kept, receiver);
                }
                // Pushes for busy receivers (they wait their turn) or a task
                // another worker took: the pipeline is busy, spin on.
                if (stirred) continue;
            }
            // Counted in before the inbox is read again: a push without the
            // lock either sees a sleeper and makes sure a worker comes, or
            // is in the inbox now.
            sleeping_.fetch_add(1, std::memory_order_seq_cst);
            if (inbox_.load(std::memory_order_seq_cst)) {
                sleeping_.fetch_sub(1, std::memory_order_seq_cst);
                continue;
            }
            self.next = std::exchange(sleepers_, &self);
            lock.unlock();
            // On a machine with cores to spare a worker stays awake a
            // while before the kernel sleeps it, as a hand-off in a busy
            // pipeline comes within tens of microseconds; not while the
            // spinning is off (the cores are busy).
            const bool woken = self.woken.try_acquire_for(
                sleep_check_interval, spins ? awake_before_sleep : std::chrono::microseconds::zero());
            lock = lock_quickly();
            if (!woken && unlist(&self)) {
                // A delivery kept by a worker whose task is still running
                // (and may wait for it) runs here instead.
                if (!running_.load(std::memory_order_relaxed) || has_ready()) continue;
                if (Node* kept = steal_kept()) return start_and_free(kept, receiver);
                continue;
            }
            if (!woken) {
                // Claimed just as the wait ran out: its release is under way.
                lock.unlock();
                self.woken.acquire();
                lock = lock_quickly();
            }
            // Counted out before the inbox is read, as a spinner is.
            waking_.fetch_sub(1, std::memory_order_seq_cst);
        }
        if (!running_.load(std::memory_order_relaxed)) return std::nullopt;
        Node* node = ready_.head;
        take_ready(node);
        return start_and_free(node, receiver);
    }

    // Counts a ready node's task as running and gives it out; the node is
    // left empty. Without the lock only for a node the caller owns.
    std::optional<Task> start(Node* node, Receiver*& receiver) noexcept {
        receiver = node->receiver;
        // Counted running before it stops counting as waiting: idle() never
        // sees it in neither count.
        if (!node->holds_receiver) receiver->active.fetch_add(1, std::memory_order_seq_cst);
        Sender& sender = *node->sender;
        if (sender.queued.fetch_sub(1, std::memory_order_seq_cst) - 1 <= room_mark &&
            sender.room_wanted.load(std::memory_order_seq_cst) &&
            sender.room_wanted.exchange(false, std::memory_order_seq_cst)) {
            std::lock_guard lock(room_mutex_);
            room_.notify_all();
        }
        return std::optional<Task>(std::move(node->task));
    }

    std::optional<Task> start_and_free(Node* node, Receiver*& receiver) noexcept {
        auto task = start(node, receiver);
        free(node);
        return task;
    }

    // Runs the oldest ready tasks of `sender` on the calling thread, which
    // is not one of the workers: as many as bring its waiting ones down to
    // half the limit, taken under one lock and run in that order. False
    // when none is ready.
    template <typename Run>
    bool run_oldest_of(Sender& sender, Run& run_task) {
        struct Taken {
            Task task;
            Receiver* receiver = nullptr;
        };
        std::optional<Taken> taken[caller_batch];
        std::size_t count = 0;
        {
            const auto lock = lock_quickly();
            if (!running_.load(std::memory_order_relaxed)) return false;
            drain_inbox();
            const std::uint32_t queued = sender.queued.load(std::memory_order_relaxed);
            const std::size_t wanted = queued > room_mark ? std::min<std::size_t>(queued - room_mark, caller_batch) : 1;
            if (sender.ready_first) callers_.fetch_add(1, std::memory_order_seq_cst);
            while (count < wanted && sender.ready_first) {
                Node* node = sender.ready_first;
                take_ready(node);
                Receiver* receiver = nullptr;
                auto task = start_and_free(node, receiver);
                taken[count++].emplace(Taken{std::move(*task), receiver});
            }
        }
        if (count == 0) return false;
        auto& context = worker_context();
        // Counted under the lock while running: a stop after it waits.
        const void* outer = std::exchange(context.running_for, this);
        for (std::size_t i = 0; i < count; ++i) {
            run_task(taken[i]->task.function);
            taken[i]->task.function.reset();
            release(*taken[i]->receiver);
        }
        context.running_for = outer;
        // Decremented before the flag is read: a stop either sees the count
        // fall, or is seen and woken.
        callers_.fetch_sub(1, std::memory_order_seq_cst);
        if (!running_.load(std::memory_order_seq_cst)) futex_wake(callers_, std::numeric_limits<int>::max());
        return true;
    }

    // Takes a delivery some worker keeps for itself, if any.
    Node* steal_kept() noexcept {
        for (Worker_context* worker : workers_)
            if (void* kept = worker->kept.exchange(nullptr, std::memory_order_acquire)) return static_cast<Node*>(kept);
        return nullptr;
    }

    // Counts a task into its sender's waiting ones, if the policy lets it.
    static bool count_in(Sender& sender) noexcept {
        std::uint32_t queued = sender.queued.load(std::memory_order_relaxed);
        do {
            if (!Policy::accepts(queued)) return false;
        } while (!sender.queued.compare_exchange_weak(queued, queued + 1, std::memory_order_relaxed));
        return true;
    }

    // Gives a node its task; the task holds nothing of its receiver yet.
    static void fill(Node* node, Task_function& callable, First_key first_key, Second_key second_key,
                     std::int32_t kind, Sender* sender, Receiver* receiver) noexcept {
        node->task.function = std::move(callable);
        node->task.first_key = first_key;
        node->task.second_key = second_key;
        node->task.kind = kind;
        node->sender = sender;
        node->receiver = receiver;
        node->holds_receiver = false;
    }

    // Lets a new task in as far as its receiver allows: true when it may be
    // made ready now, false when it went to its receiver's waiting list.
    // Under the lock.
    bool let_in(Node* node) noexcept {
        if (!may_wait(node->task.kind)) return true;
        Receiver& receiver = *node->receiver;
        if (!receiver.waiting.empty()) {
            receiver.waiting.push_back(node);
            return false;
        }
        // Marked before the count is read: a task ending without the lock
        // either is counted out here, or sees the mark and comes for this
        // one.
        receiver.has_waiting.store(true, std::memory_order_seq_cst);
        if (!claim(receiver, node->task.kind)) {
            receiver.waiting.push_back(node);
            return false;
        }
        receiver.has_waiting.store(false, std::memory_order_relaxed);
        node->holds_receiver = true;
        return true;
    }

    // Counts a task of a waiting kind into its receiver's active ones if
    // the policy lets it start now. By exchange: a worker keeping its
    // delivery claims without the lock (keep_quickly).
    static bool claim(Receiver& receiver, std::int32_t kind) noexcept {
        std::uint32_t active = receiver.active.load(std::memory_order_seq_cst);
        do {
            if (!Policy::may_take(kind, active)) return false;
        } while (!receiver.active.compare_exchange_weak(active, active + 1, std::memory_order_seq_cst));
        return true;
    }

    // A push from a thread that is not a worker, into the inbox without the
    // lock. Nothing when the lock is needed (no spare node, or a key's
    // record not made yet).
    std::optional<bool> push_quickly(Task_function& callable, First_key first_key, Second_key second_key,
                                     std::int32_t kind) {
        Sender* sender = senders_.find(first_key);
        Receiver* receiver = receivers_.find(second_key);
        if (!sender || !receiver) return std::nullopt;
        if (!running_.load(std::memory_order_acquire)) return false;
        Node* node = take_spare();
        if (!node) return std::nullopt;
        if (!count_in(*sender)) {
            give_spares(node, node, 1);
            return false;
        }
        fill(node, callable, first_key, second_key, kind, sender, receiver);
        Node* head = inbox_.load(std::memory_order_relaxed);
        do {
            node->next = head;
        } while (!inbox_.compare_exchange_weak(head, node, std::memory_order_seq_cst, std::memory_order_relaxed));
        // Onto earlier pushes not yet let in: whoever takes them takes this
        // one too, and each of them made sure somebody will. Otherwise a
        // spinning worker lets the inbox in once it stops spinning, and a
        // woken one once it is back under the lock; with none asleep, every
        // worker reads the inbox before it may sleep (or runs a task, and
        // looks when it ends). Only when a worker sleeps and none of the
        // others looks does the push make sure one comes, as a push under
        // the lock does.
        if (!head && spinning_.load(std::memory_order_seq_cst) == 0 &&
            waking_.load(std::memory_order_seq_cst) == 0 && sleeping_.load(std::memory_order_seq_cst) != 0) {
            Sleeper* wake = nullptr;
            {
                const auto lock = lock_quickly();
                drain_inbox();
                wake = claim_wake_up();
            }
            if (wake) wake->woken.release();
        }
        return true;
    }

    // Turns the inbox into ready or waiting tasks, in push order. Under the
    // lock.
    void drain_inbox() noexcept {
        if (!inbox_.load(std::memory_order_seq_cst)) return;
        Node* pushed = inbox_.exchange(nullptr, std::memory_order_seq_cst);
        Node* in_order = nullptr;  // the inbox is a stack: the latest first
        while (pushed) {
            Node* next = pushed->next;
            pushed->next = in_order;
            in_order = pushed;
            pushed = next;
        }
        while (in_order) {
            Node* node = std::exchange(in_order, in_order->next);
            if (let_in(node)) make_ready(node);
        }
        refill_spares();
    }

    // Whether a task is ready, the inbox drained first. Under the lock.
    bool has_ready() noexcept {
        drain_inbox();
        return !ready_.empty();
    }

    // A node for a push without the lock; null when none is spare. Takers
    // take turns, so a node cannot leave and come back between the read of
    // the top and its removal.
    Node* take_spare() noexcept {
        std::lock_guard lock(spare_taker_);
        Node* node = spare_.load(std::memory_order_acquire);
        while (node && !spare_.compare_exchange_weak(node, node->next, std::memory_order_acquire,
                                                      std::memory_order_acquire)) {
        }
        if (node) spare_count_.fetch_sub(1, std::memory_order_relaxed);
        return node;
    }

    // Puts the chain `first`..`last` of `count` nodes onto the spare stack.
    void give_spares(Node* first, Node* last, std::uint32_t count) noexcept {
        Node* head = spare_.load(std::memory_order_relaxed);
        do {
            last->next = head;
        } while (!spare_.compare_exchange_weak(head, first, std::memory_order_release, std::memory_order_relaxed));
        spare_count_.fetch_add(count, std::memory_order_relaxed);
    }

    // Tops the spare stack up from the free list, as one chain. Under the
    // lock, where pushes without it happen (the inbox was drained, or such
    // a push needed the lock): a queue only its workers push to keeps no
    // spares.
    void refill_spares() noexcept {
        const std::uint32_t have = spare_count_.load(std::memory_order_relaxed);
        if (have >= spare_target || !free_) return;
        Node* first = free_;
        Node* last = first;
        std::uint32_t count = 1;
        while (count < spare_target - have && last->next) {
            last = last->next;
            ++count;
        }
        free_ = last->next;
        give_spares(first, last, count);
    }

    // A worker's first push, kept in the worker's spare node without the
    // lock. One of a waiting kind claims its receiver first, and only while
    // none of the receiver's tasks waits: it would have to queue behind
    // them. Nothing when the lock is needed (no spare node, a key's record
    // not made yet, or the receiver busy).
    std::optional<bool> keep_quickly(Task_function& callable, First_key first_key, Second_key second_key,
                                     std::int32_t kind, Worker_context& context) {
        auto* node = static_cast<Node*>(context.spare);
        Sender* sender = senders_.find(first_key);
        Receiver* receiver = receivers_.find(second_key);
        if (!node || !sender || !receiver) return std::nullopt;
        if (!running_.load(std::memory_order_acquire)) return false;
        const bool waits = may_wait(kind);
        // A task pushed to its waiting list before this push began marked
        // it first; one pushed meanwhile is not ordered before this one.
        if (waits && (receiver->has_waiting.load(std::memory_order_seq_cst) || !claim(*receiver, kind)))
            return std::nullopt;
        if (!count_in(*sender)) {
            if (waits) release(*receiver);
            return false;
        }
        fill(node, callable, first_key, second_key, kind, sender, receiver);
        node->holds_receiver = waits;
        context.spare = nullptr;
        context.kept_one = true;
        context.kept.store(node, std::memory_order_release);
        return true;
    }

    // Ends a running task's hold on its receiver without the lock; true
    // when tasks of the receiver may be waiting (then `admit` under the
    // lock).
    static bool ends_quickly(Receiver& receiver) noexcept {
        receiver.active.fetch_sub(1, std::memory_order_seq_cst);
        return receiver.has_waiting.load(std::memory_order_seq_cst);
    }

    // Runs a taken task outside the lock; what it holds goes outside the
    // lock too. Its start is stamped only while spinning is paused, when
    // wake-ups read it (claim_wake_up): a look at the clock costs as much
    // as a tenth of a short delivery.
    template <typename Run>
    void run(Run& run_task, Worker_context& context, Task& task) {
        context.kept_one = false;
        const bool stamped = stamping_.load(std::memory_order_relaxed);
        if (stamped) context.task_started.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        run_task(task.function);
        task.function.reset();
        if (stamped) context.task_started.store(0, std::memory_order_relaxed);
    }

    // Ends a hold on the receiver outside the lock, and lets its next
    // waiting task in when there is one.
    void release(Receiver& receiver) {
        if (!ends_quickly(receiver)) return;
        Sleeper* wake = nullptr;
        {
            const auto lock = lock_quickly();
            admit(receiver);
            wake = claim_wake_up();
        }
        if (wake) wake->woken.release();
    }

    // Takes a sleeper off the list unless a wake-up has claimed it.
    bool unlist(Sleeper* sleeper) noexcept {
        for (Sleeper** link = &sleepers_; *link; link = &(*link)->next) {
            if (*link == sleeper) {
                *link = sleeper->next;
                sleeping_.fetch_sub(1, std::memory_order_seq_cst);
                return true;
            }
        }
        return false;
    }

    // Lets a receiver's waiting tasks into the ready list as far as the
    // policy allows. Under the lock.
    void admit(Receiver& receiver) noexcept {
        while (!receiver.waiting.empty() && claim(receiver, receiver.waiting.head->task.kind)) {
            Node* node = receiver.waiting.pop_front();
            node->holds_receiver = true;
            make_ready(node);
        }
        if (receiver.waiting.empty()) receiver.has_waiting.store(false, std::memory_order_relaxed);
    }

    // Waits until `end` for a task before the worker sleeps: in a busy
    // pipeline the next task is usually a few microseconds away. True when
    // a task or a push showed up (or the queue closed), false when none
    // did. A spin that finds itself preempted (a gap between two looks at the
    // clock) stops, and no worker spins for a while: with every core busy a
    // spinner off its core still counts as looking, so pushes wake nobody
    // until it comes back, and the time it spins is taken from the workers
    // by the kernel's fair share.
    bool spin(Clock::time_point end) noexcept {
        auto last = Clock::now();
        for (;;) {
            for (int i = 0; i < 64; ++i) {
                if (ready_count_.load(std::memory_order_relaxed) != 0 ||
                    inbox_.load(std::memory_order_relaxed) != nullptr || !running_.load(std::memory_order_relaxed))
                    return true;
                cpu_relax();
            }
            const auto now = Clock::now();
            if (now - last >= preempted_gap) {
                pause_spinning(now);
                return false;
            }
            if (now >= end) return false;
            last = now;
        }
    }

    bool may_spin() const noexcept {
        return Clock::now().time_since_epoch().count() >= no_spin_until_.load(std::memory_order_seq_cst);
    }

    // The same, for a worker about to spin, which first looks (at most once
    // a millisecond, a system call) whether the kernel took its core away
    // since its last look: then more threads want to run than there are
    // cores, and a spinner would take its time slice from a worker or a
    // producer with work to do (threads of one session share one fair
    // share of the machine). Nobody spins, and no idle worker is woken to
    // stand by, for a while: a sleeper woken for a task is then no slower
    // than a spinner, which the kernel has as likely taken off its core.
    bool may_spin_now(Worker_context& context) noexcept {
        if (!may_spin()) return false;
        // The pause is over: task starts go unstamped again. Looked at
        // again once cleared: a pause set meanwhile sets the flag again.
        if (stamping_.load(std::memory_order_relaxed)) {
            stamping_.store(false, std::memory_order_seq_cst);
            if (!may_spin()) {
                stamping_.store(true, std::memory_order_seq_cst);
                return false;
            }
        }
        const auto now = Clock::now();
        if (now - Clock::time_point(Clock::duration(context.switches_looked)) < switches_look_interval) return true;
        context.switches_looked = now.time_since_epoch().count();
        const std::uint64_t switches = involuntary_switches();
        if (std::exchange(context.switches_seen, switches) == switches) return true;
        pause_spinning(now);
        return false;
    }

    // The flag after the pause's end: whoever clears the flag and then
    // finds the pause on sets it again.
    void pause_spinning(Clock::time_point now) noexcept {
        no_spin_until_.store((now + spin_pause).time_since_epoch().count(), std::memory_order_seq_cst);
        stamping_.store(true, std::memory_order_seq_cst);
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

    // Each group on cache lines of its own: the lock and the lists, written
    // at every push and task end, do not keep taking the lines away from the
    // spinners and the pushes without the lock (nor they from the lock's
    // holder).
    // Read at every push, written only when the queue opens or closes; the
    // records are found without the lock and made under it (their counts
    // are atomic).
    alignas(cache_line) std::atomic<bool> running_{false};
    // Task starts are stamped (spinning is paused); written only when
    // that changes.
    std::atomic<bool> stamping_{false};
    Key_table<First_key, Sender> senders_;
    Key_table<Second_key, Receiver> receivers_;
    // What idle workers spin on: the ready tasks and the pushes of threads
    // that are not workers (the latest first, until the lock's next holder
    // lets them in).
    alignas(cache_line) std::atomic<std::size_t> ready_count_{0};
    std::atomic<Node*> inbox_{nullptr};
    // Spinning workers, sleepers released but not yet back under the lock,
    // and sleepers still on the list: changed under the lock, read without
    // it by pushes onto the inbox.
    alignas(cache_line) std::atomic<std::uint32_t> spinning_{0};
    std::atomic<Clock::rep> no_spin_until_{0};  // set by a preempted spinner
    std::atomic<std::uint32_t> waking_{0};
    std::atomic<std::uint32_t> sleeping_{0};
    // Nodes for those pushes, given back by the lock's holders; made under
    // the lock and kept in chunks_ like every node.
    alignas(cache_line) std::atomic<Node*> spare_{nullptr};
    std::atomic<std::uint32_t> spare_count_{0};
    std::mutex spare_taker_;
    // Producers waiting for room (wait_for_room). Taken after the lists'
    // mutex when both are held, never before it.
    alignas(cache_line) std::mutex room_mutex_;
    std::condition_variable room_;
    std::atomic<std::uint32_t> callers_{0};  // producers running tasks (wait_for_room)
    alignas(cache_line) mutable std::mutex mutex_;  // guards everything below
    Node_list ready_;                               // in the order tasks became ready
    Sleeper* sleepers_ = nullptr;  // the latest first: its cache is the warmest
    Node* free_ = nullptr;
    std::vector<Worker_context*> workers_;  // of the threads in work()
    // Waiting tasks left at destruction are destroyed unrun with their nodes.
    std::vector<std::unique_ptr<Node[]>> chunks_;
};

} // namespace tavin::util::exec::detail
