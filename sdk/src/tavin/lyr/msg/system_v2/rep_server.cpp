/*
 * Holds the thread that calls run until another thread calls stop; both work on a flag guarded by
 * a mutex and signalled by a condition variable.
 */
#include "tavin/lyr/msg/system_v2/rep_server.h"

#include <condition_variable>
#include <mutex>

#include "tavin/lyr/msg/sys/pimpl/network_processor_node.h"
#include "tavin/run/runnable_wrapper_with_type.h"

namespace tavin::lyr::msg::system_v2 {

// PENDING TRANSPORT: replaced by the transport's server loop.
struct Rep_server::Impl {
    std::shared_ptr<sys::pimpl::Network_processor_node> processor;
    std::mutex mutex;
    std::condition_variable changed;
    bool running = false;
};

Rep_server::Rep_server(std::string control_url, std::shared_ptr<sys::pimpl::Network_processor_node> processor)
    : url_(std::move(control_url)), impl_(std::make_unique<Impl>()) {
    impl_->processor = std::move(processor);
}

// Defined here because the unique_ptr needs the complete Impl to delete it, and the header only
// declares it.
Rep_server::~Rep_server() = default;

void Rep_server::run() {
    std::unique_lock lock(impl_->mutex);
    impl_->running = true;
    // The wait releases the mutex while it sleeps, so stop can take it; the predicate sends
    // spurious wake-ups back to sleep.
    impl_->changed.wait(lock, [&] { return !impl_->running; });
}

void Rep_server::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->running = false;
    }
    impl_->changed.notify_all();
}

std::shared_ptr<run::Runnable> make_rep_server_runnable(const std::shared_ptr<Rep_server>& server) {
    return std::make_shared<run::Runnable_wrapper_with_type<Rep_server, run::Runnable::blocking>>(server);
}

} // namespace tavin::lyr::msg::system_v2
