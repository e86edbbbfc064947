#include "tavin/cmp/msg/once_only_log.h"

#include "tavin/log/entry.h"

namespace tavin::cmp::msg {

void Once_only_log::write(const Text& pattern, const std::string& instance_id) {
    // A plain load first keeps the hot path free of writes to shared memory.
    if (written_.load(std::memory_order_relaxed) || written_.exchange(true, std::memory_order_relaxed)) return;
    log::Entry(log::Severity::Debug).write(format(pattern, instance_id));
}

} // namespace tavin::cmp::msg
