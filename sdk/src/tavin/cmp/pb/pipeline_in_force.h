#pragma once
// tavin::cmp::pb::Pipeline_in_force: the pipeline definition a running
// engine was built from, under one lock. Property changes at run time are
// written into it and requests for the current pipeline read it; the lock
// makes every reader see each Property either before or after a rewrite,
// never half written.
//
// Thread-safe.

#include <memory>
#include <mutex>

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
}

namespace tavin::cmp::pb {

class Pipeline_in_force {
public:
    using Pipeline = ::tavin::pb::controlmessages::v1::Pipeline;

    explicit Pipeline_in_force(const Pipeline& pipeline);
    ~Pipeline_in_force();
    Pipeline_in_force(const Pipeline_in_force&) = delete;
    Pipeline_in_force& operator=(const Pipeline_in_force&) = delete;

    // A consistent copy of the pipeline.
    void copy_to(Pipeline& pipeline) const;

    // Calls the function with the pipeline under the lock; it must not
    // reach this object again.
    template <typename Function>
    decltype(auto) access(Function&& function) {
        std::lock_guard lock(mutex_);
        return std::forward<Function>(function)(*pipeline_);
    }

private:
    mutable std::mutex mutex_;
    std::unique_ptr<Pipeline> pipeline_;
};

} // namespace tavin::cmp::pb
