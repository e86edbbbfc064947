#pragma once
// The states of the scheduler engine node and how clients see them: the
// State field of NEW_PIPELINE_STATE events and of GET_RUNNING_STATE
// answers, and the recording state beside it.

#include <cstdint>

#include "tavin/core/enum_info.h"
#include "tavin/util/rec/recording_message.h"

namespace tavin::lyr::msg::system_v2 {

enum class Scheduler_engine_state : std::int32_t {
    No_pipeline = 0,
    Initialized = 1,
    Running = 2,
    Stopped = 3,
};

// The protocol's running state of a node state (RUNNINGSTATE_...); a value
// outside the table throws std::out_of_range.
int to_running_state(Scheduler_engine_state state);

// The protocol's recording state: RECORDINGSTATE_NO_PIPELINE while the
// node has no pipeline, else that of the recording manager's state; a
// value outside the table throws std::out_of_range.
int to_recording_state(Scheduler_engine_state state, util::rec::Recording_state recording);

} // namespace tavin::lyr::msg::system_v2

namespace tavin {
template <>
const Enum_info<lyr::msg::system_v2::Scheduler_engine_state>&
Enum_info<lyr::msg::system_v2::Scheduler_engine_state>::instance();
} // namespace tavin
