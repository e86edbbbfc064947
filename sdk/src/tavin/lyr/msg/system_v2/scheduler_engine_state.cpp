/*
 * Turns scheduler engine and recording manager states into what clients see: display texts for the
 * engine states, and numbers from two protobuf message types, one for pipeline state events and
 * one for running state answers. Each converter casts its state to the underlying number and
 * passes it, with a table of its own, to one shared lookup, so an unknown number ends in the same
 * exception in all four. The tables are constant once built.
 */
#include "tavin/lyr/msg/system_v2/scheduler_engine_state.h"

#include <stdexcept>
#include <unordered_map>

#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin {

template <>
const Enum_info<lyr::msg::system_v2::Scheduler_engine_state>&
Enum_info<lyr::msg::system_v2::Scheduler_engine_state>::instance() {
    using S = lyr::msg::system_v2::Scheduler_engine_state;
    // Built on the first call, which the language makes thread-safe for local statics; later
    // callers get a reference to the same table.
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

namespace {

namespace pbc = tavin::pb::controlmessages::v1;
using Answer = pbc::GetRunningStateResponseMessage;
using Event = pbc::events::NewPipelineStateEventMessage;
using Table = std::unordered_map<std::int32_t, int>;

// Clients and logs have always seen this text for a number outside a map.
int look_up(const Table& table, std::int32_t key) {
    // An explicit find keeps the exception text in this code's hands; the text thrown by at()
    // differs between standard libraries.
    const auto found = table.find(key);
    if (found == table.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
    return found->second;
}

// Made at program start, as the recording manager may report before any
// request comes.
const Table event_recording_states{
    {0, Event::RECORDINGSTATE_RUNNING},
    {1, Event::RECORDINGSTATE_PAUSED},
    {2, Event::RECORDINGSTATE_STOPPED},
};
// Code that runs during another source file's static initialisation must not rely on this table or
// the one above: they may not be constructed yet. The tables inside the functions below are built
// on first use.
const Table running_recording_states{
    {0, Answer::RECORDINGSTATE_RUNNING},
    {1, Answer::RECORDINGSTATE_PAUSED},
    {2, Answer::RECORDINGSTATE_STOPPED},
};

} // namespace

const Enum_info<Scheduler_engine_state>& engine_state_names() { return Enum_info<Scheduler_engine_state>::instance(); }

// Keys are the enum's own numbers: Running is 2, so key 2 gives RUNNINGSTATE_RUNNING, whatever
// number the protocol has for it. A new engine state needs a row here and in
// engine_state_to_running_state, or converting it throws.
int engine_state_to_pipeline_state(Scheduler_engine_state state) {
    static const Table table{
        {0, Event::RUNNINGSTATE_NO_PIPELINE},
        {1, Event::RUNNINGSTATE_INITIALIZED},
        {2, Event::RUNNINGSTATE_RUNNING},
        {3, Event::RUNNINGSTATE_STOPPED},
    };
    return look_up(table, static_cast<std::int32_t>(state));
}

int engine_state_to_running_state(Scheduler_engine_state state) {
    static const Table table{
        {0, Answer::RUNNINGSTATE_NO_PIPELINE},
        {1, Answer::RUNNINGSTATE_INITIALIZED},
        {2, Answer::RUNNINGSTATE_RUNNING},
        {3, Answer::RUNNINGSTATE_STOPPED},
    };
    return look_up(table, static_cast<std::int32_t>(state));
}

int recording_state_to_event_recording_state(util::rec::Recording_state state) {
    return look_up(event_recording_states, static_cast<std::int32_t>(state));
}

int recording_state_to_running_recording_state(util::rec::Recording_state state) {
    return look_up(running_recording_states, static_cast<std::int32_t>(state));
}

} // namespace tavin::lyr::msg::system_v2
