#pragma once
// Rules for duration-valued options (used with util::Valid_wrapper).

#include <iosfwd>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/core/text.h"

namespace tavin::util {

// Reads a duration in its text form ("00:00:05", "01:30:00.250") with an
// optional sign in front; the duration library's own input operator reads
// no sign, so a negative duration could not reach the rule otherwise.
void read_time_duration(std::istream& in, boost::posix_time::time_duration& duration);

// Valid when the duration is not less than zero.
struct Nonnegative_time_duration_validator {
    bool is_valid(const boost::posix_time::time_duration& duration) const;
    // "The duration must not be negative."
    static const Text& message();
    static void read(std::istream& in, boost::posix_time::time_duration& duration) { read_time_duration(in, duration); }
};

// Valid when the duration is greater than zero.
struct Positive_time_duration_validator {
    bool is_valid(const boost::posix_time::time_duration& duration) const;
    // "The duration must be strictly positive."
    static const Text& message();
    static void read(std::istream& in, boost::posix_time::time_duration& duration) { read_time_duration(in, duration); }
};

} // namespace tavin::util
