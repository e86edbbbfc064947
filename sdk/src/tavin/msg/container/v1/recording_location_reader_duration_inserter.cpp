/*
 * Tops up a playback buffer by checking how far it reaches, gathering records from the inherited
 * reader into a local map, and handing the map over in one insertion. The reader keeps its place
 * between calls, so a later call continues after the last record read. It jumps only when a record
 * turns out to be older than the playback time.
 */
#include "tavin/msg/container/v1/recording_location_reader_duration_inserter.h"

#include "tavin/pb/container/v1/BaseType.pb.h"

namespace tavin::msg::container::v1 {

Recording_location_reader_duration_inserter::Recording_location_reader_duration_inserter(
    std::filesystem::path root, std::optional<std::filesystem::path> subdirectory, std::filesystem::path stem,
    boost::posix_time::time_duration window)
    : Recording_location_reader_inserter(std::move(root), std::move(subdirectory), std::move(stem)),
      window_(window) {}

std::size_t Recording_location_reader_duration_inserter::insert(Buffer_safe& buffer,
                                                                const boost::posix_time::ptime& time) {
    const auto end = time + window_;
    {
        const auto read = buffer.read();
        const auto extent = read->interval();
        if (extent && extent->upper >= end) return 0;
    }

    cntr::Base_type_time_buffer::Map local;
    bool sought = false;
    for (auto [stamp, message] = reader_.read_next_timed(); message; std::tie(stamp, message) = reader_.read_next_timed()) {
        if (!stamp) continue;
        if (*stamp < time) {
            // Behind: jump ahead through the index, once. A record still
            // before the time after that (index and data disagree) is
            // dropped and reading goes on, so this never loops.
            if (!sought) {
                sought = true;
                // When the seek finds nothing, the reader has no current recording, so the next
                // read gives null and ends the loop.
                reader_.reset();
                reader_.seek(time);
            }
            continue;
        }
        // Of several records with the same time, the first one read is kept.
        local.try_emplace(*stamp, std::make_shared<Reader_writer_safe<pb::container::v1::BaseType>>(std::move(message)));
        // Tested after the insertion: for time 10 s and window 2 s, records at 11.5 s and 12.3 s
        // are both taken before reading stops.
        if (*stamp >= end) break;
    }
    if (local.empty()) return 0;
    const std::size_t count = local.size();
    buffer.write()->insert(std::move(local));
    return count;
}

} // namespace tavin::msg::container::v1
