/*
 * Turns the raw counters of one path into per-second rates and appends them to a response as one
 * record. The id and byte-rate conversions that can throw run before the record is added, so a
 * path they reject leaves no half-filled record behind.
 */
#include "tavin/sch/eng/detail/fill_connection_statistics.h"

#include <cmath>

#include "tavin/core/exception.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"

namespace tavin::sch::eng::detail {

namespace {

// The upper bound is exclusive because 2^63 itself does not fit, and casting an out-of-range
// double is undefined. For example, -2.5 gives -3.
std::int64_t round_to_int64(double value) {
    const double rounded = std::round(value);  // halves away from zero
    // 2^63 is exact in double; NaN fails both comparisons.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) throw Bad_cast_to();
    return static_cast<std::int64_t>(rounded);
}

} // namespace

// Keeps the fraction: 2,500,000 microseconds give 2.5.
double window_seconds(const boost::posix_time::ptime& start, const boost::posix_time::ptime& end) {
    return static_cast<double>((end - start).total_microseconds()) * 1e-6;
}

void add_connection_statistics(pb::controlmessages::v1::GetConnectionStatisticsResponseMessage& response,
                               const Instance_id_and_pipe_id& sender, const Instance_id_and_pipe_id& receiver,
                               const Path_rates_input& path) {
    const auto source_id = cast_to<std::int32_t>(path.sender_id);
    const auto sink_id = cast_to<std::int32_t>(path.receiver_id);
    // A window of 0 seconds yields infinity, or NaN for 0 bytes, and both make round_to_int64
    // throw.
    const auto bytes_per_second = round_to_int64(static_cast<double>(path.byte_total) / path.seconds);
    auto* record = response.add_connectionstatistics();
    record->set_sourcecomponentname(sender.instance_id);
    record->set_sinkcomponentname(receiver.instance_id);
    record->set_sourcecomponentid(source_id);
    record->set_sinkcomponentid(sink_id);
    record->set_sourcepipename(sender.pipe_id);
    record->set_sinkpipename(receiver.pipe_id);
    record->set_packetspersecond(static_cast<float>(static_cast<double>(path.message_count) / path.seconds));
    record->set_bytespersecond(bytes_per_second);
}

} // namespace tavin::sch::eng::detail
