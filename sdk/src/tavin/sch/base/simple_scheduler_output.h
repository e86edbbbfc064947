#pragma once
// tavin::sch::base::Simple_scheduler_output: the value every scheduler
// output pipe publishes: exactly one entry, the output pipe's name and the
// message. Made once per delivery, then shared as constant.

#include <memory>
#include <string>

#include "tavin/sch/scheduler_output.h"

namespace tavin::sch::base {

class Simple_scheduler_output final : public Scheduler_output {
public:
    Simple_scheduler_output(const std::string& pipe_name, std::shared_ptr<const cmp::Message> message);

    const Messages& get_messages() const override { return messages_; }

private:
    Messages messages_;
};

} // namespace tavin::sch::base
