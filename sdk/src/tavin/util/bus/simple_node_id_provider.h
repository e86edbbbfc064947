#pragma once
// tavin::util::bus::Simple_node_id_provider: node ids 0, 1, 2, ... from an
// atomic counter, in registration order. Thread-safe.

#include <atomic>
#include <cstdint>

namespace tavin::util::bus {

class Simple_node_id_provider {
public:
    std::uint32_t next_id() noexcept { return counter_.fetch_add(1, std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> counter_{0};
};

} // namespace tavin::util::bus
