#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/log/entry.h"
#include "tavin/run/runnable.h"
#include "tavin/run/runnable_runner.h"

namespace tavin::ext::bst::asio {

// The pool's state. Threads hold only the io_context and handlers only the
// blocked counter, so nothing queued in the io_context keeps the state (and
// with it the io_context) alive: queued handlers are destroyed with it.
struct Io_service_context::State {
    std::atomic<std::uint32_t> minimum;
    std::shared_ptr<boost::asio::io_context> context = std::make_shared<boost::asio::io_context>();
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work =
        boost::asio::make_work_guard(*context);
    mutable std::shared_mutex threads_mutex;
    std::vector<std::thread> threads;
    std::shared_ptr<std::atomic<std::uint32_t>> blocked = std::make_shared<std::atomic<std::uint32_t>>(0);

    explicit State(std::uint32_t minimum_) : minimum(minimum_) {}
};

namespace {

void log_text(log::Severity severity, const Text& text) noexcept {
    try {
        log::Entry(severity).write(text);
    } catch (...) {
    }
}

void log_handler_failure(const char* what) noexcept {
    try {
        log_text(log::Severity::Warning,
                 format(Text::format("Io_service_context: exception escaped a handler: %s"), what));
    } catch (...) {
    }
}

// Runs the io_context until it is stopped; an exception escaping a handler
// is logged and the loop goes on with the next handler.
void run_thread(std::shared_ptr<boost::asio::io_context> context) {
    for (;;) {
        try {
            context->run();
            return;
        } catch (const std::exception& e) {
            log_handler_failure(e.what());
        } catch (...) {
            log_handler_failure("unknown exception");
        }
    }
}

std::uint32_t count_threads(const Io_service_context::State& state) {
    std::shared_lock lock(state.threads_mutex);
    return cast_to<std::uint32_t>(state.threads.size());
}

// Grows until threads - blocked > minimum (blocking) or >= minimum. The
// check and the growth happen under one lock, so callers growing at once
// do not each add the same missing thread.
void grow(Io_service_context::State& state, bool for_blocking_job) {
    std::unique_lock lock(state.threads_mutex);
    for (;;) {
        const std::uint32_t blocked = state.blocked->load();
        const std::uint32_t minimum = state.minimum.load();
        const std::int64_t free = static_cast<std::int64_t>(state.threads.size()) - blocked;
        if (for_blocking_job ? free > minimum : free >= minimum) return;
        state.threads.emplace_back(run_thread, state.context);
    }
}

// Counts the job as blocked while it runs, also when it throws.
class Blocked_scope {
public:
    explicit Blocked_scope(std::atomic<std::uint32_t>& blocked) : blocked_(blocked) { ++blocked_; }
    ~Blocked_scope() { --blocked_; }
    Blocked_scope(const Blocked_scope&) = delete;
    Blocked_scope& operator=(const Blocked_scope&) = delete;

private:
    std::atomic<std::uint32_t>& blocked_;
};

} // namespace

namespace pimpl {

// Runs one runnable for its lifetime. The posted start and the destructor
// share a small record, so that a runner destroyed before its runnable has
// begun keeps it from ever starting. Only the record holds the runnable for
// the posted start, so a start cancelled while queued keeps nothing alive.
class Io_service_runnable_runner : public run::Runnable_runner {
public:
    Io_service_runnable_runner(std::shared_ptr<run::Runnable> runnable,
                               const std::shared_ptr<Io_service_context::State>& state, int mode)
        : runnable_(check_pointer(std::move(runnable))), start_(std::make_shared<Start>(runnable_)) {
        blocking_ = runnable_->type() == run::Runnable::blocking;
        if (blocking_) {
            grow(*state, true);
            boost::asio::post(*state->context, [start = start_, blocked = state->blocked] {
                auto runnable = start->begin();
                if (!runnable) return;
                {
                    Blocked_scope scope(*blocked);
                    run_guarded(*runnable);
                }
                runnable.reset();
                start->finish();
            });
        } else if (mode == 0) {
            start_->begin();
            run_guarded(*runnable_);
            start_->finish();
        } else {
            boost::asio::post(*state->context, [start = start_] {
                auto runnable = start->begin();
                if (!runnable) return;
                run_guarded(*runnable);
                // Let go before the runner learns the run is over.
                runnable.reset();
                start->finish();
            });
        }
    }

    ~Io_service_runnable_runner() override {
        // A start still queued lets go of the runnable here, not whenever a
        // pool thread gets to it: what the runnable owns goes with the
        // runner.
        auto [in_progress, from_inside, unstarted] = start_->cancel();
        unstarted.reset();
        if (!blocking_) {
            stop_guarded();
            // A non-blocking run is short (it sets up and returns). One under
            // way is stopped at once (what it waits for may end early), waited
            // for, and stopped again after it: a part of it that began after
            // the first stop (a layer's Start reaching a node after its Stop)
            // is stopped too, and nothing it set up outlives the runner. From
            // inside that run it cannot wait for itself.
            if (in_progress && !from_inside) {
                wait_for_short_run();
                stop_guarded();
            }
            return;
        }
        // A blocking runnable that never began, or has returned, has no run
        // to end; a stop now would only linger until its next run.
        if (!in_progress) return;
        stop_guarded();
        // Destroyed from inside its own run (a step letting go of its
        // owner): the run ends once the step returns, and waiting here
        // would wait for itself.
        if (from_inside) return;
        // A blocking runnable whose start was taken but whose run() has not
        // yet entered its loop would lose this stop (run() clears it), so
        // ask again until run() has returned.
        while (!start_->wait_finished(std::chrono::milliseconds(10))) stop_guarded();
    }

private:
    struct Start {
        explicit Start(std::shared_ptr<run::Runnable> runnable_) : runnable(std::move(runnable_)) {}

        std::mutex mutex;
        std::condition_variable finished_condition;
        std::shared_ptr<run::Runnable> runnable;  // until begun or cancelled
        bool cancelled = false;
        bool begun = false;
        bool finished = false;
        std::thread::id thread;  // running the runnable

        // The runnable to run; empty when the runner is already gone.
        std::shared_ptr<run::Runnable> begin() {
            std::lock_guard lock(mutex);
            if (cancelled) return nullptr;
            begun = true;
            thread = std::this_thread::get_id();
            return std::move(runnable);
        }
        void finish() {
            std::lock_guard lock(mutex);
            finished = true;
            finished_condition.notify_all();
        }
        struct Cancelled {
            bool in_progress;  // begun and not finished
            bool from_inside;  // on the thread running it
            std::shared_ptr<run::Runnable> unstarted;  // let go by the caller, outside the lock
        };
        // Keeps the runnable from beginning.
        Cancelled cancel() {
            std::lock_guard lock(mutex);
            cancelled = true;
            const bool in_progress = begun && !finished;
            return {in_progress, in_progress && thread == std::this_thread::get_id(), std::move(runnable)};
        }
        bool wait_finished(std::chrono::milliseconds timeout) {
            std::unique_lock lock(mutex);
            return finished_condition.wait_for(lock, timeout, [this] { return finished; });
        }
    };

    // Waits for a non-blocking run under way to return; says so once when
    // it takes longer than such a run should.
    void wait_for_short_run() {
        if (start_->wait_finished(std::chrono::seconds(5))) return;
        log_text(log::Severity::Warning,
                 Text("Io_service_context: a non-blocking run has not returned within 5 s; its stop waits for it."));
        while (!start_->wait_finished(std::chrono::seconds(5))) {
        }
    }

    static void run_guarded(run::Runnable& runnable) noexcept {
        try {
            runnable.run();
        } catch (const std::exception& e) {
            log_handler_failure(e.what());
        } catch (...) {
            log_handler_failure("unknown exception");
        }
    }

    void stop_guarded() noexcept {
        try {
            runnable_->stop();
        } catch (const std::exception& e) {
            log_handler_failure(e.what());
        } catch (...) {
            log_handler_failure("unknown exception");
        }
    }

    std::shared_ptr<run::Runnable> runnable_;
    std::shared_ptr<Start> start_;
    bool blocking_ = false;
};

} // namespace pimpl

Io_service_context::Io_service_context(std::uint32_t minimum) : state_(std::make_shared<State>(minimum)) {
    try {
        grow(*state_, false);
    } catch (...) {
        state_->context->stop();
        for (auto& thread : state_->threads) thread.join();
        throw;
    }
    if (minimum > 1)
        log_text(log::Severity::Debug,
                 format(Text::format("Thread pool with %s threads created."), std::to_string(minimum)));
}

namespace {

// Joins every pool thread, then lets the state go.
void finish_stopping(std::shared_ptr<Io_service_context::State> state, std::vector<std::thread> threads,
                     std::uint32_t n) {
    for (auto& thread : threads) thread.join();
    if (n > 1) log_text(log::Severity::Debug, format(Text::format("Thread pool with %s threads stopped."), std::to_string(n)));
    state->work.reset();
}

// The threads that finish stopping pools whose last owner let go on one of
// their own threads. Joined at the latest when the process exits.
class Pool_reapers {
public:
    static Pool_reapers& instance() {
        static Pool_reapers reapers;
        return reapers;
    }
    ~Pool_reapers() { join_all(); }

    void add(std::thread reaper) {
        std::lock_guard lock(mutex_);
        reapers_.push_back(std::move(reaper));
    }
    void join_all() {
        std::vector<std::thread> reapers;
        {
            std::lock_guard lock(mutex_);
            reapers.swap(reapers_);
        }
        for (auto& reaper : reapers) reaper.join();
    }

private:
    std::mutex mutex_;  // guards reapers_
    std::vector<std::thread> reapers_;
};

} // namespace

Io_service_context::~Io_service_context() {
    const std::uint32_t n = thread_count();
    if (n > 1)
        log_text(log::Severity::Debug, format(Text::format("Stopping thread pool with %s threads (%s still blocked)..."),
                                              std::to_string(n), std::to_string(state_->blocked->load())));
    state_->context->stop();
    std::vector<std::thread> threads;
    {
        std::unique_lock lock(state_->threads_mutex);
        threads.swap(state_->threads);
    }
    const auto self = std::this_thread::get_id();
    const bool on_own_thread =
        std::any_of(threads.begin(), threads.end(), [&](const std::thread& thread) { return thread.get_id() == self; });
    if (!on_own_thread) {
        finish_stopping(std::move(state_), std::move(threads), n);
        return;
    }
    // The last owner let go inside one of the pool's handlers, a thread
    // that cannot join itself. It ends once the handler returns (the
    // io_context is stopped); a thread of no pool joins them all.
    Pool_reapers::instance().add(std::thread(finish_stopping, std::move(state_), std::move(threads), n));
}

void Io_service_context::join_stopping_pools() { Pool_reapers::instance().join_all(); }

void Io_service_context::set_minimum_threads(std::uint32_t n) {
    state_->minimum = n;
    grow(*state_, false);
}

void Io_service_context::post_blocking(std::function<void()> job) {
    grow(*state_, true);
    boost::asio::post(*state_->context, [job = std::move(job), blocked = state_->blocked] {
        Blocked_scope scope(*blocked);
        job();
    });
}

std::unique_ptr<run::Runnable_runner> Io_service_context::make_runner(std::shared_ptr<run::Runnable> runnable,
                                                                      int mode) {
    return std::make_unique<pimpl::Io_service_runnable_runner>(std::move(runnable), state_, mode);
}

void Io_service_context::status() const {
    log_text(log::Severity::Debug, format(Text::format("Io_service_context: number of threads: %s (%s blocked)."),
                                          std::to_string(thread_count()), std::to_string(blocked_count())));
}

boost::asio::io_context& Io_service_context::io_context() noexcept { return *state_->context; }

std::uint32_t Io_service_context::thread_count() const { return count_threads(*state_); }

std::uint32_t Io_service_context::blocked_count() const noexcept { return state_->blocked->load(); }

std::uint32_t Io_service_context::minimum_threads() const noexcept { return state_->minimum.load(); }

std::shared_ptr<Io_service_context> Io_service_context::instance() { return Io_service_context_singleton::instance(); }

} // namespace tavin::ext::bst::asio
