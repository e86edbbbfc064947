#include "tavin/lyr/prs/message.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "tavin/core/exception.h"

namespace {

using namespace tavin::lyr::prs;

const Name_table<Message_type>& table_of(Message_type) { return message_type_names(); }
const Name_table<Playback_status>& table_of(Playback_status) { return playback_status_names(); }
const Name_table<Playback_buffering>& table_of(Playback_buffering) { return playback_buffering_names(); }
const Name_table<Playback_consumption>& table_of(Playback_consumption) { return playback_consumption_names(); }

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

template <typename E>
void expect_both_ways(E value, const std::string& name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(table_of(value).name(value), name);
    EXPECT_EQ(table_of(value).value(name), value);
}

// Every name of the four tables, one row each.
TEST(PresentationMessage, NameTablesConvertBothWays) {
    expect_both_ways(Message_type::unknown, "Unknown");
    expect_both_ways(Message_type::change_state_or_time, "Change_state_or_time");
    expect_both_ways(Message_type::get_state_and_time, "Get_state_and_time");
    expect_both_ways(Message_type::get_playback_time_intervals, "Get_playback_time_intervals");
    expect_both_ways(Message_type::set_recording_location, "Set_recording_location");
    expect_both_ways(Message_type::state_and_time, "State_and_time");
    expect_both_ways(Message_type::playback_time_intervals, "Playback_time_intervals");
    expect_both_ways(Playback_status::live, "Live");
    expect_both_ways(Playback_status::playback, "Playback");
    expect_both_ways(Playback_buffering::on, "On");
    expect_both_ways(Playback_buffering::off, "Off");
    expect_both_ways(Playback_consumption::on, "On");
    expect_both_ways(Playback_consumption::off, "Off");
}

TEST(PresentationMessage, NameTablesRefuseWhatTheyDoNotHold) {
    // The location answer has no name; values and names outside the tables fail.
    EXPECT_THROW(message_type_names().name(Message_type::recording_location_taken), std::out_of_range);
    EXPECT_THROW(playback_status_names().name(static_cast<Playback_status>(2)), std::out_of_range);
    EXPECT_THROW(playback_buffering_names().name(static_cast<Playback_buffering>(2)), std::out_of_range);
    EXPECT_THROW(playback_consumption_names().name(static_cast<Playback_consumption>(2)), std::out_of_range);
    try {
        playback_status_names().value("live");
        FAIL() << "no exception";
    } catch (const tavin::Bad_enum_storage_string& e) {
        EXPECT_STREQ(e.what(), "tavin: Unable to convert 'live' to enum value.");
    }
    EXPECT_THROW(message_type_names().value("State_And_Time"), tavin::Bad_enum_storage_string);
}

} // namespace
