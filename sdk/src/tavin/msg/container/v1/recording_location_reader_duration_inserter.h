#pragma once
// tavin::msg::container::v1::Recording_location_reader_duration_inserter:
// fills a playback time buffer with the recorded messages of a window
// [t, t + window) ahead of the playback time t (the first message at or
// past the window's end comes along). A reader that has fallen behind t
// seeks forward through the index instead of reading the records between;
// a buffer that already reaches the window's end is left alone without
// reading.
//
// One thread at a time; the buffer holder is locked only to read its
// extent and for the final insertion, never while files are read.

#include <cstddef>
#include <filesystem>
#include <optional>

#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "tavin/msg/container/v1/recording_location_reader_inserter.h"

namespace tavin::msg::container::v1 {

class Recording_location_reader_duration_inserter : public Recording_location_reader_inserter {
public:
    Recording_location_reader_duration_inserter(std::filesystem::path root,
                                                std::optional<std::filesystem::path> subdirectory,
                                                std::filesystem::path stem, boost::posix_time::time_duration window);

    // Throws cntr::Map_insertion_failure when a time is in the buffer
    // already (the earlier entries stay inserted).
    std::size_t insert(Buffer_safe& buffer, const boost::posix_time::ptime& time) override;

private:
    boost::posix_time::time_duration window_;
};

} // namespace tavin::msg::container::v1
