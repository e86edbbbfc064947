#pragma once

namespace tavin::cmp {

// The life-cycle state of a component.
enum class Component_state : int {
    Uninitialized = 0,
    Initialized = 1,
    Stopping = 2,
    Started = 3,
};

} // namespace tavin::cmp
