#pragma once
// Reading a duration from its text form: "[+|-]H[:M[:S[.fraction]]]"
// ("00:00:05", "-01:30:00.250", "5" for five hours).

#include <iosfwd>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace tavin::time {

// Reads one whitespace-delimited word as a duration, with an optional sign
// in front (the duration library's own input operator reads none).
// Fractions finer than a microsecond are cut off. A word of another form,
// or a duration beyond the type's range (the library's own arithmetic
// would overflow), sets the stream's failbit and leaves not-a-date-time.
void read_time_duration(std::istream& in, boost::posix_time::time_duration& duration);

} // namespace tavin::time
