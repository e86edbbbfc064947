#pragma once
// tavin::msg::container::v1::Recording_location_reader: reads a recording
// location as one time-ordered stream of recorded envelopes. Recordings are
// never interleaved: all of the one with the smaller last stamp comes
// before the next, and records within one data file come in file order.
// A seek jumps through the in-memory index instead of reading the records
// between.
//
// The reader starts with no current recording and reads nothing until a
// seek sets one. At the end of the newest recording it keeps its place:
// the next read after its writer appended (or after a newer recording
// appeared) goes on from there, without a seek.
//
// Damaged data (an index offset into the middle of a record, a body that
// does not parse, a length prefix no record has) is logged at Error once
// and reading goes on at the next indexed record; a length prefix never
// makes the reader allocate more than the file holds.
//
// One thread at a time.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/ptime.hpp>

#include "tavin/msg/container/v1/length_prefixed_file_reader.h"
#include "tavin/msg/container/v1/recording_location_index.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin::msg::container::v1 {

// A closed interval of recorded times.
struct Recorded_interval {
    boost::posix_time::ptime first;
    boost::posix_time::ptime last;
};

class Recording_location_reader {
public:
    using Message_ptr = std::shared_ptr<pb::container::v1::BaseType>;

    Recording_location_reader(std::filesystem::path root, std::optional<std::filesystem::path> subdirectory,
                              std::filesystem::path stem);

    // The index's rescan: the number of recordings added or updated.
    int rescan();
    // Whether a seek set a recording to read (reset clears it).
    bool has_position() const noexcept { return current_ != nullptr; }
    // Forgets the current recording and closes its data file.
    void reset();
    // Positions on the first record at or after the time; false when no
    // recording reaches it or its data file does not open. Call reset
    // first. Throws Bad_cast_to for a time before 1970.
    bool seek(const boost::posix_time::ptime& time);
    // The recorded intervals as times, in recording order. Throws
    // Interval_exception for a recording that ends before it starts.
    std::vector<Recorded_interval> time_intervals() const;
    // The next envelope, or null at the end of the last recording.
    Message_ptr read_next();
    // The next envelope with its recorded time (none without a
    // Grabber/UtcEpoch time coordinate).
    std::pair<std::optional<boost::posix_time::ptime>, Message_ptr> read_next_timed();

private:
    bool open_current();
    // The next record of the current recording, past damage; null at the
    // end of its data for now.
    Message_ptr read_current();
    // The smallest indexed offset of the current recording after `after`
    // that lies inside its data file.
    std::optional<std::uint64_t> next_indexed_offset(std::uint64_t after) const;

    Recording_location_index index_;
    Recording_file_info_ptr current_;
    Length_prefixed_file_reader data_;
    std::optional<std::uint64_t> damaged_at_;  // logged already
};

} // namespace tavin::msg::container::v1
