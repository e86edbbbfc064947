#pragma once
// tavin::sch::base::Dummy_scheduler_output_cache: the output cache of an
// engine, which keeps nothing: a consumer that connects to a scheduler
// output pipe late gets no earlier output. One per engine, shared by its
// output pipe nodes and component output pipe nodes.

namespace tavin::sch::base {

class Dummy_scheduler_output_cache {};

} // namespace tavin::sch::base
