#pragma once
// The states of the scheduler engine node and how clients see them: the
// names of the states, and the fixed maps from the node's state to the
// State of NEW_PIPELINE_STATE events and of GET_RUNNING_STATE answers, and
// from the recording manager's state to the RecordingState beside it.
//
// The engine numbers Initialized 1 and Running 2; the protocol numbers them
// the other way round, so the maps are not the identity.
//
// Thread-safe: every table is made once and only read afterwards.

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

// Storage key, display name and description of each state.
const Enum_info<Scheduler_engine_state>& engine_state_names();

// The protocol's PipelineState (events) and RunningState (answers) of an
// engine state. A state outside the table throws std::out_of_range.
int engine_state_to_pipeline_state(Scheduler_engine_state state);
int engine_state_to_running_state(Scheduler_engine_state state);

// The protocol's RecordingStateEnum of a recording manager state, for
// events and for answers. A state outside the table throws
// std::out_of_range.
int recording_state_to_event_recording_state(util::rec::Recording_state state);
int recording_state_to_running_recording_state(util::rec::Recording_state state);

} // namespace tavin::lyr::msg::system_v2

namespace tavin {
template <>
const Enum_info<lyr::msg::system_v2::Scheduler_engine_state>&
Enum_info<lyr::msg::system_v2::Scheduler_engine_state>::instance();
} // namespace tavin
