// The four engine variants, compiled once here; every other unit sees the
// extern declarations of bus_scheduler_engine.h.
#include "tavin/sch/eng/detail/bus_scheduler_engine_impl.h"

namespace tavin::sch::eng::detail {

template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Synchronous_message_scheduler>;
template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Synchronous_message_scheduler>;
template class Bus_scheduler_engine<bus::back::Statistics_computer, util::bus::Executor_message_scheduler>;
template class Bus_scheduler_engine<util::bus::Dummy_statistics_computer, util::bus::Executor_message_scheduler>;

} // namespace tavin::sch::eng::detail
