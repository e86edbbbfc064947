#pragma once
// tavin::ext::bst::asio::Io_service_context: the process thread pool, an
// asio io_context run by a group of threads that grows on demand.
//
// Blocking work must never starve short handlers: the pool counts the jobs
// blocked in a long call and, before it accepts another one, grows until
// more threads than the minimum are free. Threads are never removed before
// the pool is destroyed. Short handlers are posted to io_context() directly;
// work that may block goes through post_blocking() or a runner of a
// blocking runnable.
//
// An exception escaping a handler is logged at Warning and the thread goes
// on. Every operation may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>

namespace boost::asio {
class io_context;
} // namespace boost::asio

namespace tavin::run {
class Runnable;
class Runnable_runner;
} // namespace tavin::run

namespace tavin::ext::bst::asio {

class Io_service_context {
public:
    // Starts `minimum` threads. A thread that cannot be started throws the
    // thread library's resource error.
    explicit Io_service_context(std::uint32_t minimum);
    // Stops the io_context and joins every thread; handlers queued but not
    // started are destroyed without being run. Destroyed on one of its own
    // threads (the last owner let go inside a handler), it hands the joins
    // to a thread of its own and returns: nothing is detached, and the
    // process joins that thread at exit (or join_stopping_pools does).
    ~Io_service_context();

    Io_service_context(const Io_service_context&) = delete;
    Io_service_context& operator=(const Io_service_context&) = delete;

    // Stores the minimum and grows until threads - blocked >= n; never
    // removes threads.
    void set_minimum_threads(std::uint32_t n);

    // Grows until threads - blocked > minimum, then posts the job, counted
    // as blocked while it runs.
    void post_blocking(std::function<void()> job);

    // Runs the runnable for the runner's lifetime. A blocking runnable gets
    // a pool thread of its own; a non-blocking one runs at once in this
    // thread (mode 0) or on a pool thread (mode 1). Destroying the runner
    // stops the runnable and waits until its run has ended; one that had
    // not begun by then never runs, and its queued start keeps no reference
    // to it (what it owns goes with the runner). A non-blocking run under
    // way is stopped, waited for, and stopped again once it has returned, so
    // nothing it started after the first stop stays running. Destroyed from inside that
    // run (on its thread), it only asks for the stop: the run ends once
    // control goes back to it.
    // An empty runnable throws Invalid_pointer.
    std::unique_ptr<run::Runnable_runner> make_runner(std::shared_ptr<run::Runnable> runnable, int mode);

    // Logs the thread count and the blocked count at Debug.
    void status() const;

    boost::asio::io_context& io_context() noexcept;

    std::uint32_t thread_count() const;
    std::uint32_t blocked_count() const noexcept;
    std::uint32_t minimum_threads() const noexcept;

    // Waits until every pool destroyed on one of its own threads has
    // joined its threads. Not from a pool thread of such a pool.
    static void join_stopping_pools();

    // The process pool (minimum 10): the living one, or a new one when
    // nobody holds it; the same as Io_service_context_singleton::instance().
    static std::shared_ptr<Io_service_context> instance();

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace tavin::ext::bst::asio
