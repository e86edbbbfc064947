/*
 * Turns each runnable into a runner made by the process thread pool. The runners collect in a
 * local vector, so an exception midway destroys those already made.
 */
#include "tavin/xtn/start_extension_runnables.h"

#include "tavin/core/exception.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/ext/bst/asio/io_service_context_singleton.h"
#include "tavin/run/runnable_runner.h"
#include "tavin/xtn/extension_runnable.h"

namespace tavin::xtn {

std::vector<std::unique_ptr<run::Runnable_runner>> start_extension_runnables(
    const std::vector<std::shared_ptr<Extension_runnable>>& runnables) {
    // Checked before the loop, so a missing pool throws even when the list is empty.
    const auto pool = check_pointer(ext::bst::asio::Io_service_context_singleton::instance());
    std::vector<std::unique_ptr<run::Runnable_runner>> runners;
    runners.reserve(runnables.size());
    for (const auto& runnable : runnables) runners.push_back(pool->make_runner(runnable, 1));
    return runners;
}

} // namespace tavin::xtn
