#pragma once
// Rules for duration-valued options (used with util::Valid_wrapper).

#include <iosfwd>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/text.h"
#include "tavin/time/read_time_duration.h"

namespace tavin::util {

// Reads a duration in its text form ("00:00:05", "01:30:00.250") with an
// optional sign in front, so a negative duration reaches the rule; one out
// of the type's range reads as not-a-date-time, which no rule accepts.
using time::read_time_duration;

// Valid when the duration is not less than zero and no special value.
struct Nonnegative_time_duration_validator {
    bool is_valid(const boost::posix_time::time_duration& duration) const;
    // "The duration must not be negative."
    static const Text& message();
    static void read(std::istream& in, boost::posix_time::time_duration& duration) { read_time_duration(in, duration); }
};

// Valid when the duration is greater than zero and no special value.
struct Positive_time_duration_validator {
    bool is_valid(const boost::posix_time::time_duration& duration) const;
    // "The duration must be strictly positive."
    static const Text& message();
    static void read(std::istream& in, boost::posix_time::time_duration& duration) { read_time_duration(in, duration); }
};

} // namespace tavin::util
