#pragma once
// tavin::util::exec::Smart: the task-queue policy of the scheduler engines'
// executors. A task is refused when its first key (the sending node) already
// has `Max_queued` tasks waiting (running ones do not count); a worker takes
// the first task in push order that is of kind 0, or of kind 1 while fewer
// than `Max_running` tasks of its second key (the receiving node) run.

#include <cstdint>

namespace tavin::util::exec {

template <typename Key, std::uint32_t Max_queued, std::uint32_t Max_running>
struct Smart {
    using Key_type = Key;

    static constexpr bool accepts(std::uint32_t queued_of_first_key) noexcept {
        return queued_of_first_key < Max_queued;
    }
    static constexpr bool may_take(std::int32_t kind, std::uint32_t running_of_second_key) noexcept {
        return kind == 0 || (kind == 1 && running_of_second_key < Max_running);
    }
};

} // namespace tavin::util::exec
