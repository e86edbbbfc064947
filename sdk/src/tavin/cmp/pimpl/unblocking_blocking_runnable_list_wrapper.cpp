#include "tavin/cmp/pimpl/unblocking_blocking_runnable_list_wrapper.h"

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/run/runnable_runner.h"

namespace tavin::cmp::pimpl {

namespace {

using Runners = std::vector<std::unique_ptr<run::Runnable_runner>>;

// Destroys the runners from the last to the first.
void release(Runners& runners) noexcept {
    while (!runners.empty()) runners.pop_back();
}

} // namespace

Unblocking_blocking_runnable_list_wrapper::Unblocking_blocking_runnable_list_wrapper(
    Runnables runnables, std::shared_ptr<ext::bst::asio::Io_service_context> pool)
    : runnables_(std::move(runnables)), pool_(check_pointer(std::move(pool))) {}

Unblocking_blocking_runnable_list_wrapper::~Unblocking_blocking_runnable_list_wrapper() { stop(); }

void Unblocking_blocking_runnable_list_wrapper::run() {
    stop();
    // Runners made before a failing one are kept, so the runnables already
    // running are stopped by the next stop().
    for (const auto& runnable : runnables_) {
        auto runner = pool_->make_runner(runnable, 1);
        std::lock_guard lock(runners_mutex_);
        runners_.push_back(std::move(runner));
    }
}

void Unblocking_blocking_runnable_list_wrapper::stop() {
    Runners old;
    {
        std::lock_guard lock(runners_mutex_);
        old.swap(runners_);
    }
    // Outside the lock: a runner waits for its runnable to end.
    release(old);
}

} // namespace tavin::cmp::pimpl
