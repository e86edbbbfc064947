#include "tavin/lyr/prs/message.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace {

using namespace tavin::lyr::prs;

TEST(PresentationMessage, StartsEmpty) {
    const Message message(Message_type::get_state_and_time);
    EXPECT_EQ(message.type, Message_type::get_state_and_time);
    EXPECT_EQ(message.state, Playback_state_info{});
    EXPECT_FALSE(message.playback_time);
    EXPECT_FALSE(message.names);
    EXPECT_TRUE(message.recording_location.empty());
    EXPECT_FALSE(message.state_changed || message.time_set || message.stopped);
    EXPECT_TRUE(message.time_intervals.empty());
}

TEST(PresentationMessage, NameTablesConvertBothWays) {
    const struct {
        Message_type value;
        const char* name;
    } types[] = {
        {Message_type::unknown, "Unknown"},
        {Message_type::change_state_or_time, "Change_state_or_time"},
        {Message_type::get_state_and_time, "Get_state_and_time"},
        {Message_type::get_playback_time_intervals, "Get_playback_time_intervals"},
        {Message_type::set_recording_location, "Set_recording_location"},
        {Message_type::state_and_time, "State_and_time"},
        {Message_type::playback_time_intervals, "Playback_time_intervals"},
    };
    for (const auto& row : types) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(message_type_names().name(row.value), row.name);
        EXPECT_EQ(message_type_names().value(row.name), row.value);
    }
    EXPECT_EQ(playback_status_names().value("Playback"), Playback_status::playback);
    EXPECT_EQ(playback_buffering_names().name(Playback_buffering::off), "Off");
    EXPECT_EQ(playback_consumption_names().value("On"), Playback_consumption::on);

    // The location answer has no name; values and names outside the tables fail.
    EXPECT_THROW(message_type_names().name(Message_type::recording_location_taken), std::out_of_range);
    EXPECT_THROW(playback_status_names().name(static_cast<Playback_status>(2)), std::out_of_range);
    try {
        playback_status_names().value("live");
        FAIL() << "no exception";
    } catch (const tavin::Bad_enum_storage_string& e) {
        EXPECT_STREQ(e.what(), "tavin: Unable to convert 'live' to enum value.");
    }
}

} // namespace
