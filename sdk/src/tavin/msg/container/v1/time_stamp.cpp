/*
 * Converts between library times and unsigned microsecond stamps, and picks stamps out of message
 * coordinates. Both directions treat the special values before doing arithmetic, so a time that
 * converts to a stamp converts back to the same special or regular value. The lookup functions
 * return raw stamps and leave the conversion to the caller.
 */
#include "tavin/msg/container/v1/time_stamp.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include "tavin/core/exception.h"

namespace tavin::msg::container::v1 {

namespace {

namespace pt = boost::posix_time;

// Built on first use, so it is ready even when called during static initialization.
const pt::ptime& epoch() {
    static const pt::ptime value(boost::gregorian::date(1970, 1, 1));
    return value;
}

// The largest stamp that still lands on a date the library can hold.
std::uint64_t last_regular_stamp() {
    static const std::uint64_t value =
        static_cast<std::uint64_t>((pt::ptime(boost::date_time::max_date_time) - epoch()).total_microseconds());
    return value;
}

} // namespace

std::uint64_t utc_now_stamp() { return time_to_stamp(pt::microsec_clock::universal_time()); }

std::uint64_t time_to_stamp(const pt::ptime& time) {
    if (time.is_not_a_date_time()) return not_a_date_time_stamp;
    if (time.is_pos_infinity()) return pos_infinity_stamp;
    if (time.is_neg_infinity()) throw Bad_cast_to();
    // The special values are gone by now, so this is a plain count: 1.5 s after the epoch gives
    // 1500000. A negative count must not reach the cast, which would turn it into a huge stamp.
    const std::int64_t micros = (time - epoch()).total_microseconds();
    if (micros < 0) throw Bad_cast_to();
    return static_cast<std::uint64_t>(micros);
}

pt::ptime stamp_to_time(std::uint64_t stamp) {
    // Both codes lie above the last regular stamp, so they must be matched before the range check,
    // which would reject them.
    if (stamp == not_a_date_time_stamp) return pt::ptime(pt::not_a_date_time);
    if (stamp == pos_infinity_stamp) return pt::ptime(pt::pos_infin);
    // Past the last date the sum would overflow the library's tick count.
    if (stamp > last_regular_stamp()) throw Bad_cast_to();
    return epoch() + pt::microseconds(static_cast<std::int64_t>(stamp));
}

std::optional<std::uint64_t> get_time_stamp(const Coordinate& coordinate, Time_format format) {
    using pb::container::v1::coordinates::Time;
    if (!coordinate.HasExtension(Time::coordinate)) return std::nullopt;
    const Time& time = coordinate.GetExtension(Time::coordinate);
    // An unset field reads as its default, which could pass for a real value, so presence is
    // checked first.
    if (!time.has_source() || !time.has_stamp() || !time.has_format()) return std::nullopt;
    if (time.source() != Time::Grabber || time.format() != format) return std::nullopt;
    return time.stamp();
}

std::optional<std::uint64_t> find_time_stamp(const google::protobuf::RepeatedPtrField<Coordinate>& coordinates,
                                             Time_format format) {
    for (const Coordinate& coordinate : coordinates)
        if (auto stamp = get_time_stamp(coordinate, format)) return stamp;
    return std::nullopt;
}

} // namespace tavin::msg::container::v1
