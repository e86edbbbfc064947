/*
 * Pins how scheduler engine and recording states map to protocol numbers and, for engine states,
 * to storage keys and display texts. Two tests walk a table of expected rows, asking both number
 * functions for each state, so the pair must stay in step. The last test feeds values outside the
 * enums to the four number functions and checks the exception they throw.
 */
#include "tavin/lyr/msg/system_v2/scheduler_engine_state.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace tavin::lyr::msg::system_v2 {
namespace {

using S = Scheduler_engine_state;
using R = util::rec::Recording_state;

// Initialized maps to 2 and Running to 1, which is easily swapped when the table is edited.
TEST(SchedulerEngineState, MapsEngineStatesToTheProtocolsNumbering) {
    const struct {
        S state;
        int protocol;
        const char* key;
        const char* display;
    } cases[] = {
        {S::No_pipeline, 0, "No_pipeline", "No pipeline"},
        {S::Initialized, 2, "Initialized", "Initialized"},
        {S::Running, 1, "Running", "Running"},
        {S::Stopped, 3, "Stopped", "Stopped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(engine_state_to_pipeline_state(c.state), c.protocol);
        EXPECT_EQ(engine_state_to_running_state(c.state), c.protocol);
        EXPECT_EQ(engine_state_names().to_storage_string(c.state), c.key);
        EXPECT_EQ(engine_state_names().display_name(c.state).text, c.display);
    }
    EXPECT_EQ(engine_state_names().description(S::Stopped).text, "The scheduler engine has stopped.");
}

TEST(SchedulerEngineState, MapsRecordingStates) {
    const struct {
        R state;
        int protocol;
    } cases[] = {{R::recording, 1}, {R::paused, 2}, {R::stopped, 3}};
    for (const auto& c : cases) {
        // These rows hold no key text, so a failure is traced by the enumerator's underlying
        // value, not by the protocol number.
        SCOPED_TRACE(static_cast<int>(c.state));
        EXPECT_EQ(recording_state_to_event_recording_state(c.state), c.protocol);
        EXPECT_EQ(recording_state_to_running_recording_state(c.state), c.protocol);
    }
}

TEST(SchedulerEngineState, UnknownKeyThrowsOutOfRange) {
    const std::function<int()> lookups[] = {
        [] { return engine_state_to_pipeline_state(static_cast<S>(4)); },
        [] { return engine_state_to_running_state(static_cast<S>(-1)); },
        [] { return recording_state_to_event_recording_state(static_cast<R>(3)); },
        [] { return recording_state_to_running_recording_state(static_cast<R>(-1)); },
    };
    for (const auto& lookup : lookups) {
        // EXPECT_THROW would check the type alone; catching by hand also gives access to the
        // message, which must match exactly.
        try {
            lookup();
            // Records the failure without leaving the loop, so the remaining lookups still run.
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "invalid unordered_map<K, T> key");
        }
    }
}

} // namespace
} // namespace tavin::lyr::msg::system_v2
