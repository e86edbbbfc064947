#pragma once
// tavin::cmp::msg::Once_only_log: the Debug line a built-in component
// writes the first time it does its work after a start, such as
// "Gate '%s' has been switched for the first time since start." with the
// instance id for %s. The component calls write on every piece of work and
// reset from do_start.
//
// Thread-safe: of any number of concurrent writers exactly one writes.

#include <atomic>
#include <string>

#include "tavin/core/text.h"

namespace tavin::cmp::msg {

class Once_only_log {
public:
    // Writes the pattern filled with the instance id at Debug, unless it was
    // written since construction or the last reset.
    void write(const Text& pattern, const std::string& instance_id);
    void reset() noexcept { written_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool> written_{false};
};

} // namespace tavin::cmp::msg
