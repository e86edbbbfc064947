#pragma once
// Turns the last closed statistics window of an engine's back bus into the
// ConnectionStatistics records of a GET_CONNECTION_STATISTICS answer: one
// record per path that carried messages in that window, with the names of
// both ends and their rates.

#include <cstdint>
#include <memory>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/sch/instance_id_and_pipe_id.h"

namespace tavin::pb::controlmessages::v1 {
class GetConnectionStatisticsResponseMessage;
}

namespace tavin::sch::eng::detail {

// The counters of one path and the length of its window.
struct Path_rates_input {
    std::uint32_t sender_id = 0;
    std::uint32_t receiver_id = 0;
    std::uint32_t message_count = 0;
    std::uint64_t byte_total = 0;
    double seconds = 0.0;
};

// Adds one record: the names from the keys of both node ids, the ids,
// PacketsPerSecond = messages / seconds and BytesPerSecond = bytes /
// seconds rounded half away from zero. Throws Bad_cast_to for an id above
// 2147483647 or a byte rate outside the signed 64-bit range.
void add_connection_statistics(pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response,
                               const Instance_id_and_pipe_id& sender, const Instance_id_and_pipe_id& receiver,
                               const Path_rates_input& path);

// The length of a closed window in seconds.
double window_seconds(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end);

// Adds a record per path of the window and returns true; adds nothing when
// no window has closed yet. key_of gives the key of a back-bus node id and
// throws std::out_of_range for an id without one. A window without an end
// throws std::bad_optional_access. Records added before a throw stay.
template <typename Statistics, typename Key_of>
bool fill_connection_statistics(const std::shared_ptr<const Statistics>& window, const Key_of& key_of,
                                pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response) {
    if (!window) return true;
    const double seconds = window_seconds(window->start, window->end.value());
    for (const auto& [path, counters] : window->paths) {
        const Path_rates_input rates{path.first, path.second, counters.message_count, counters.byte_total, seconds};
        add_connection_statistics(response, key_of(path.first), key_of(path.second), rates);
    }
    return true;
}

} // namespace tavin::sch::eng::detail
