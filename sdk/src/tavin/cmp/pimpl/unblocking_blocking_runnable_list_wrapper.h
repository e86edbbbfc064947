#pragma once
// The runnables of one component and the runners that run them on the
// process thread pool. run() makes one runner per runnable, in list order,
// with runner mode 1 (a non-blocking runnable is posted to the pool; a
// blocking one gets a pool thread of its own); stop() destroys the runners,
// each of which stops its runnable and waits for it.
//
// Internal to the component base. Thread-safe.

#include <memory>
#include <mutex>
#include <vector>

#include "tavin/run/runnable.h"

namespace tavin::ext::bst::asio {
class Io_service_context;
}

namespace tavin::run {
class Runnable_runner;
}

namespace tavin::cmp::pimpl {

class Unblocking_blocking_runnable_list_wrapper : public run::Runnable {
public:
    using Runnables = std::vector<std::shared_ptr<run::Runnable>>;

    Unblocking_blocking_runnable_list_wrapper(Runnables runnables,
                                              std::shared_ptr<ext::bst::asio::Io_service_context> pool);
    // Stops any runners still kept.
    ~Unblocking_blocking_runnable_list_wrapper() override;

    int type() const override { return non_blocking; }
    // Replaces the kept runners by new ones; a runner that cannot be made
    // throws, and the runners made before it are kept.
    void run() override;
    // Destroys the kept runners, last first.
    void stop() override;

    const Runnables& runnables() const noexcept { return runnables_; }

private:
    const Runnables runnables_;
    const std::shared_ptr<ext::bst::asio::Io_service_context> pool_;
    std::mutex runners_mutex_;
    std::vector<std::unique_ptr<run::Runnable_runner>> runners_;
};

} // namespace tavin::cmp::pimpl
