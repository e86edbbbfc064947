/*
 * Checks builder settings and reports what stops a build. Each failure is logged as an error and,
 * when the caller passes a string, its reason is also stored there. The checks signal refusal
 * through their return value instead of throwing.
 */
#include "tavin/sch/eng/detail/build_bus_scheduler_engine.h"

#include "tavin/log/entry.h"

namespace tavin::sch::eng::detail {

namespace {

void log_error(const Text& text, std::string* failure, const char* reason) {
    log::Entry(log::Severity::Error).write(text);
    if (failure) *failure = reason;
}

} // namespace

std::optional<boost::posix_time::time_duration> checked_statistics_interval(const Builder_parameters& parameters,
                                                                           std::string* failure) {
    // A value of another type reads as absent, so an int 10 under this key gives 5 seconds.
    const auto interval = parameters.get<boost::posix_time::time_duration>("connection_statistics_interval")
                              .value_or(boost::posix_time::seconds(5));
    // is_special is needed as well: positive infinity is greater than zero and would pass the
    // comparison.
    if (interval.is_special() || interval <= boost::posix_time::time_duration(0, 0, 0)) {
        log_error(Text::format("Scheduler engine builder: Connection statistics computation interval is not positive."),
                  failure, "Connection statistics computation interval is not positive.");
        return std::nullopt;
    }
    return interval;
}

bool check_output_cache_capacity(const Builder_parameters& parameters, std::string* failure) {
    const auto capacity = parameters.get<std::uint64_t>("output_cache_capacity");
    // Absent passes; only a stored std::uint64_t 0 is refused.
    if (capacity && *capacity == 0) {
        log_error(Text::format("Scheduler engine builder: Output cache capacity is zero."), failure,
                  "Output cache capacity is zero.");
        return false;
    }
    return true;
}

void log_build_failure(const std::exception& exception, std::string* failure) {
    log::Entry(log::Severity::Error)
        .write(format(Text::format("Scheduler engine builder: Error building scheduler engine: %s"), exception.what()));
    // Copies the text, so it outlives the exception.
    if (failure) *failure = exception.what();
}

} // namespace tavin::sch::eng::detail
