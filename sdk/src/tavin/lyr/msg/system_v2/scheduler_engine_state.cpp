#include "tavin/lyr/msg/system_v2/scheduler_engine_state.h"

#include <unordered_map>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin {

template <>
const Enum_info<lyr::msg::system_v2::Scheduler_engine_state>&
Enum_info<lyr::msg::system_v2::Scheduler_engine_state>::instance() {
    using S = lyr::msg::system_v2::Scheduler_engine_state;
    static const Enum_info<S> info = [] {
        Enum_info<S> table;
        table.add(S::No_pipeline, "No_pipeline", Text("No pipeline"), Text("The system has no scheduler engine."));
        table.add(S::Initialized, "Initialized", Text("Initialized"), Text("The scheduler engine is initialized."));
        table.add(S::Running, "Running", Text("Running"), Text("The scheduler engine is running."));
        table.add(S::Stopped, "Stopped", Text("Stopped"), Text("The scheduler engine has stopped."));
        return table;
    }();
    return info;
}

} // namespace tavin

namespace tavin::lyr::msg::system_v2 {

namespace pbc = tavin::pb::controlmessages::v1;
using Answer = pbc::GetRunningStateResponseMessage;

int to_running_state(Scheduler_engine_state state) {
    static const std::unordered_map<std::int32_t, int> table{
        {0, Answer::RUNNINGSTATE_NO_PIPELINE},
        {1, Answer::RUNNINGSTATE_INITIALIZED},
        {2, Answer::RUNNINGSTATE_RUNNING},
        {3, Answer::RUNNINGSTATE_STOPPED},
    };
    return table.at(static_cast<std::int32_t>(state));
}

int to_recording_state(Scheduler_engine_state state, util::rec::Recording_state recording) {
    if (state == Scheduler_engine_state::No_pipeline) return Answer::RECORDINGSTATE_NO_PIPELINE;
    static const std::unordered_map<std::int32_t, int> table{
        {0, Answer::RECORDINGSTATE_RUNNING},
        {1, Answer::RECORDINGSTATE_PAUSED},
        {2, Answer::RECORDINGSTATE_STOPPED},
    };
    return table.at(static_cast<std::int32_t>(recording));
}

} // namespace tavin::lyr::msg::system_v2
