#include "tavin/sch/base/simple_scheduler_output.h"

namespace tavin::sch::base {

Simple_scheduler_output::Simple_scheduler_output(const std::string& pipe_name,
                                                 std::shared_ptr<const cmp::Message> message)
    : messages_(1) {  // one bucket: held inside the map, no allocation
    messages_.emplace(pipe_name, std::move(message));
}

} // namespace tavin::sch::base
