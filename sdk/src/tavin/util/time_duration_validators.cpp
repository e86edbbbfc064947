#include "tavin/util/time_duration_validators.h"

#include <istream>

#include <boost/date_time/posix_time/posix_time_io.hpp>

namespace tavin::util {

void read_time_duration(std::istream& in, boost::posix_time::time_duration& duration) {
    in >> std::ws;
    const auto sign = in.peek();
    if (sign == '-' || sign == '+') in.get();
    in >> duration;
    if (sign == '-' && !in.fail()) duration = duration.invert_sign();
}

bool Nonnegative_time_duration_validator::is_valid(const boost::posix_time::time_duration& duration) const {
    return !(duration < boost::posix_time::time_duration(0, 0, 0));
}

const Text& Nonnegative_time_duration_validator::message() {
    static const Text text = Text::format("The duration must not be negative.");
    return text;
}

bool Positive_time_duration_validator::is_valid(const boost::posix_time::time_duration& duration) const {
    return boost::posix_time::time_duration(0, 0, 0) < duration;
}

const Text& Positive_time_duration_validator::message() {
    static const Text text = Text::format("The duration must be strictly positive.");
    return text;
}

} // namespace tavin::util
