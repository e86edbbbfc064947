#include "tavin/sch/base/simple_scheduler_output.h"

namespace tavin::sch::base {

Simple_scheduler_output::Simple_scheduler_output(const std::string& pipe_name,
                                                 std::shared_ptr<const cmp::Message> message)
    : messages_(util::make_fnv1a_text_map<std::shared_ptr<const cmp::Message>>()) {
    messages_.emplace(pipe_name, std::move(message));
}

} // namespace tavin::sch::base
