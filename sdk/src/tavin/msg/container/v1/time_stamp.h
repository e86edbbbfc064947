#pragma once
// The product's time stamp: a UtcEpoch stamp counts microseconds since
// 1970-01-01 00:00:00 UTC, unsigned 64-bit. It is the `Stamp` of a `Time`
// coordinate whose `Format` is `UtcEpoch`; every message the runtime builds
// carries one with `Source` `Grabber` as the time it was made.
//
// The special values of ptime travel as fixed stamp codes (not-a-date-time
// and +infinity); -infinity and times before the epoch have none.
//
// Pure functions; callable from any thread.

#include <cstdint>
#include <optional>

#include <boost/date_time/posix_time/ptime.hpp>
#include <google/protobuf/repeated_ptr_field.h>

#include "tavin/pb/container/v1/coordinates/Time.pb.h"

namespace tavin::msg::container::v1 {

using Coordinate = pb::container::v1::coordinates::Coordinate;
using Time_format = pb::container::v1::coordinates::Time::TimeFormat;
using Time_source = pb::container::v1::coordinates::Time::TimeSource;

// Stamp codes of the time library's special values.
inline constexpr std::uint64_t max_duration_stamp = 0x7FFFFFFFFFFFFFFDULL;
inline constexpr std::uint64_t not_a_date_time_stamp = 0x7FFFFFFFFFFFFFFEULL;
inline constexpr std::uint64_t pos_infinity_stamp = 0x7FFFFFFFFFFFFFFFULL;

// The current UTC time (microsecond clock) as a stamp.
std::uint64_t utc_now_stamp();

// Microseconds from the epoch to the time; not-a-date-time and +infinity
// give their codes. Throws Bad_cast_to for -infinity and for a time before
// the epoch.
std::uint64_t time_to_stamp(const boost::posix_time::ptime& time);

// The epoch plus the stamp; the two codes give not-a-date-time and
// +infinity. Throws Bad_cast_to for a stamp of 2^63 or more and for any
// other stamp past the last time a ptime can hold (9999-12-31).
boost::posix_time::ptime stamp_to_time(std::uint64_t stamp);

// The coordinate's `Stamp` when it carries a complete `Time` from a
// `Grabber` in the asked format; otherwise nothing. `MyType` is not read.
std::optional<std::uint64_t> get_time_stamp(const Coordinate& coordinate, Time_format format);

// get_time_stamp over the coordinates in order: the first hit wins.
std::optional<std::uint64_t> find_time_stamp(const google::protobuf::RepeatedPtrField<Coordinate>& coordinates,
                                             Time_format format);

} // namespace tavin::msg::container::v1
