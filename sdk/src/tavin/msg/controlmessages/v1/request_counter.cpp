/*
 * Hands out request numbers from one atomic count, narrowed to the Id's type on the way out.
 */
#include "tavin/msg/controlmessages/v1/request_counter.h"

#include "tavin/core/exception.h"

namespace tavin::msg::controlmessages::v1 {

std::int32_t Request_counter::next() {
    // fetch_add returns the old count, hence the + 1; the count stays advanced even when the cast
    // throws.
    return cast_to<std::int32_t>(count_.fetch_add(1, std::memory_order_relaxed) + 1);
}

std::int32_t Request_counter::last() const {
    return cast_to<std::int32_t>(count_.load(std::memory_order_relaxed));
}

void Request_counter::reset() noexcept {
    count_.store(0, std::memory_order_relaxed);
}

} // namespace tavin::msg::controlmessages::v1
