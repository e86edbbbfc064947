#pragma once
// tavin::lyr::prs::Message: the record of the presentation side: playback
// commands of the application, the playback state kept by the presentation
// layer, the time intervals covered by a recording and the answer to a change
// of recording location. It travels by shared pointer on the two
// "prs_message_pipe" pipes and on the presentation layer's message bus,
// where its type is the subscription key. The sender fills it completely
// before sending; afterwards it is only read, and every receiver gets the
// same object.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "tavin/core/bijection.h"
#include "tavin/lyr/playback_status.h"

namespace tavin::lyr::prs {

enum class Message_type : std::uint32_t {
    unknown = 0,
    change_state_or_time = 1,
    get_state_and_time = 2,
    get_playback_time_intervals = 3,
    set_recording_location = 4,
    state_and_time = 5,
    playback_time_intervals = 6,
    // The layer's answer to set_recording_location; has no name.
    recording_location_taken = 7,
};

using Playback_status = lyr::Playback_status;
enum class Playback_buffering : std::uint32_t { on = 0, off = 1 };
enum class Playback_consumption : std::uint32_t { on = 0, off = 1 };

// A time point in UTC with microsecond resolution; may hold the special
// values not-a-date-time, -infinity and +infinity.
using Time_point = boost::posix_time::ptime;

struct Playback_state_info {
    std::optional<Playback_status> status;
    std::optional<Playback_buffering> buffering;
    std::optional<Playback_consumption> consumption;

    bool operator==(const Playback_state_info&) const = default;
};

struct Source_names {
    std::string transducer;  // the transducer that owns the sender
    std::string sink;        // the output catalogue entry the sender reads
    std::string source;      // the user-interface source the sender feeds

    bool operator==(const Source_names&) const = default;
};

struct Time_interval {
    Time_point lower;
    bool lower_closed = false;
    Time_point upper;
    bool upper_closed = false;

    bool operator==(const Time_interval&) const = default;
};

struct Message {
    explicit Message(Message_type type_) : type(type_) {}

    Message_type type;
    Playback_state_info state;
    std::optional<Time_point> playback_time;
    std::optional<Source_names> names;
    std::string recording_location;  // a file-system path; empty when unused
    bool state_changed = false;      // State_and_time: the command changed the state
    bool time_set = false;           // State_and_time: the command carried a time
    std::vector<Time_interval> time_intervals;
    bool stopped = false;            // State_and_time: the clock was reset to live
};

using Message_ptr = std::shared_ptr<const Message>;

// Extracts the bus key of a presentation message.
struct Message_type_extractor {
    Message_type operator()(const Message_ptr& message) const { return message->type; }
};

// A name table of one of the enumerations above: value to name throws
// std::out_of_range for a value without a name; name to value throws
// Bad_enum_storage_string for an unknown (or differently cased) name.
template <typename E>
class Name_table {
public:
    void add(E value, const std::string& name) { names_.insert(value, name); }
    const std::string& name(E value) const { return names_.second(value); }
    E value(const std::string& name) const;

private:
    Bijection<E, std::string> names_;
};

const Name_table<Message_type>& message_type_names();
const Name_table<Playback_status>& playback_status_names();
const Name_table<Playback_buffering>& playback_buffering_names();
const Name_table<Playback_consumption>& playback_consumption_names();

} // namespace tavin::lyr::prs
