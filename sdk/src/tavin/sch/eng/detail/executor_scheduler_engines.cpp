// The two executor engine variants: deliveries on the back bus run on its
// executor's five workers.
#include "tavin/sch/eng/detail/build_bus_scheduler_engine.h"
#include "tavin/sch/eng/make_scheduler_engine.h"
#include "tavin/util/bus/executor_message_scheduler.h"

namespace tavin::sch::eng::detail {

std::shared_ptr<Scheduler_engine> build_executor_scheduler_engine(bool statistics,
                                                                  const pb::controlmessages::v1::Pipeline& pipeline,
                                                                  const Builder_parameters& parameters, std::string* failure) {
    using Scheduler = util::bus::Executor_message_scheduler;
    if (statistics) return build_bus_scheduler_engine<bus::back::Statistics_computer, Scheduler>(pipeline, parameters, failure);
    return build_bus_scheduler_engine<util::bus::Dummy_statistics_computer, Scheduler>(pipeline, parameters, failure);
}

} // namespace tavin::sch::eng::detail
