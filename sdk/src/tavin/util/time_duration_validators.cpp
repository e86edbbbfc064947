/*
 * Decides whether a duration is at or above zero, or strictly above it, and supplies the matching
 * error text.
 */
#include "tavin/util/time_duration_validators.h"

namespace tavin::util {

bool Nonnegative_time_duration_validator::is_valid(const boost::posix_time::time_duration& duration) const {
    // Zero passes. Positive infinity would pass the comparison too, so special values are ruled
    // out first.
    return !duration.is_special() && !(duration < boost::posix_time::time_duration(0, 0, 0));
}

const Text& Nonnegative_time_duration_validator::message() {
    static const Text text = Text::format("The duration must not be negative.");
    return text;
}

bool Positive_time_duration_validator::is_valid(const boost::posix_time::time_duration& duration) const {
    // Zero fails here, while one tick passes.
    return !duration.is_special() && boost::posix_time::time_duration(0, 0, 0) < duration;
}

const Text& Positive_time_duration_validator::message() {
    static const Text text = Text::format("The duration must be strictly positive.");
    return text;
}

} // namespace tavin::util
