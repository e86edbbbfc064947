#pragma once
// The typed builder of one engine variant: checks the builder parameters,
// constructs the engine and turns every failure into an Error log line and
// an empty result. Do not include directly outside the engine.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/sch/eng/builder_parameters.h"
#include "tavin/sch/eng/detail/bus_scheduler_engine.h"
#include "tavin/sch/scheduler_engine.h"

namespace tavin::sch::eng::detail {

// The statistics interval of the parameters (5 s when absent or not a
// duration), or empty after logging when it is not strictly positive (the
// reason in `failure` when given).
std::optional<boost::posix_time::time_duration> checked_statistics_interval(const Builder_parameters& parameters,
                                                                           std::string* failure);
// False after logging when the output cache capacity is present and 0.
bool check_output_cache_capacity(const Builder_parameters& parameters, std::string* failure);
// Logs the exception and leaves its text in `failure` when given.
void log_build_failure(const std::exception& exception, std::string* failure);

template <typename Statistics_policy, typename Message_scheduler>
std::shared_ptr<Scheduler_engine> build_bus_scheduler_engine(const pb::controlmessages::v1::Pipeline& pipeline,
                                                             const Builder_parameters& parameters,
                                                             std::string* failure = nullptr) {
    try {
        const auto interval = checked_statistics_interval(parameters, failure);
        if (!interval || !check_output_cache_capacity(parameters, failure)) return nullptr;
        return std::make_shared<Bus_scheduler_engine<Statistics_policy, Message_scheduler>>(pipeline, *interval);
    } catch (const std::exception& e) {
        log_build_failure(e, failure);
        return nullptr;
    }
}

} // namespace tavin::sch::eng::detail
