#pragma once
// tavin::util::exec::Fifo: the task-queue policy that takes tasks strictly in
// push order, whatever their kind, and refuses none. Up to as many tasks as
// there are workers still run at once.

#include <cstdint>

namespace tavin::util::exec {

template <typename Key>
struct Fifo {
    using Key_type = Key;
    // Workers take even their own pushes in push order.
    static constexpr bool in_push_order = true;

    static constexpr bool accepts(std::uint32_t) noexcept { return true; }
    static constexpr bool may_take(std::int32_t, std::uint32_t) noexcept { return true; }
};

} // namespace tavin::util::exec
