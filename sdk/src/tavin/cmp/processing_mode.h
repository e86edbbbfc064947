#pragma once

namespace tavin::cmp {

// How the component base runs a component's processing.
enum class Processing_mode : int {
    Concurrent = 0,  // several input messages may be processed at once
    Sequential = 1,  // one input message at a time, in order of arrival
    None = 2,        // no input messages; output comes from the component's runnables
    Autonomous = None,
};

} // namespace tavin::cmp
