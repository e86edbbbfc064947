#pragma once
// Building the scheduler engine of a pipeline definition in the variant the
// scheduler engine node's options choose: connection statistics on or off,
// deliveries in the sending thread (synchronous) or on an executor of five
// workers.

#include <cstdint>
#include <memory>
#include <string>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/po/enable_option.h"

namespace tavin::pb::controlmessages::v1 {
class Pipeline;
}

namespace tavin::sch {
class Scheduler_engine;
}

namespace tavin::sch::eng {

class Builder_parameters;

// The engine of the pipeline, built and initialised but not started; empty
// when anything fails (logged at Error) or when the statistics setting is
// neither On nor Off (not logged). With a failure text given, an empty
// result leaves the reason there. Called from the thread that sets the
// pipeline.
std::shared_ptr<Scheduler_engine> make_scheduler_engine(const pb::controlmessages::v1::Pipeline& pipeline,
                                                        bool synchronous, po::Enable_option statistics,
                                                        const boost::posix_time::time_duration& statistics_interval,
                                                        std::uint64_t output_cache_capacity,
                                                        std::string* failure = nullptr);

namespace detail {

// The typed builders of the variants, by their two settings.
std::shared_ptr<Scheduler_engine> build_synchronous_scheduler_engine(bool statistics,
                                                                     const pb::controlmessages::v1::Pipeline& pipeline,
                                                                     const Builder_parameters& parameters,
                                                                     std::string* failure = nullptr);
std::shared_ptr<Scheduler_engine> build_executor_scheduler_engine(bool statistics,
                                                                  const pb::controlmessages::v1::Pipeline& pipeline,
                                                                  const Builder_parameters& parameters,
                                                                  std::string* failure = nullptr);

} // namespace detail

} // namespace tavin::sch::eng
