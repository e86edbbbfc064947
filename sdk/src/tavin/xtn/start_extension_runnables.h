#pragma once
// tavin::xtn::start_extension_runnables: runs extension runnables on the
// process thread pool, a blocking one on a pool thread of its own, a
// non-blocking one posted to the pool. Destroying a runner stops its
// runnable. Any thread; takes no registry lock.

#include <memory>
#include <vector>

namespace tavin::run {
class Runnable_runner;
}

namespace tavin::xtn {

class Extension_runnable;

// The runners in the order of the runnables. A missing thread pool or a
// null runnable throws Invalid_pointer; runners made before stop again.
std::vector<std::unique_ptr<run::Runnable_runner>> start_extension_runnables(
    const std::vector<std::shared_ptr<Extension_runnable>>& runnables);

} // namespace tavin::xtn
