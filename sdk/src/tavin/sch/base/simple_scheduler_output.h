#pragma once
// tavin::sch::base::Simple_scheduler_output: the value every scheduler
// output pipe publishes: exactly one entry, the output pipe's name and the
// message. Made once per delivery, then shared as constant.
//
// `make` reuses the output its thread released last (its map keeps the one
// entry, the message dropped at the release), so an output pipe costs no
// heap allocation per message: a map of its own would allocate its buckets
// and its entry for every delivery.

#include <memory>
#include <string>

#include "tavin/sch/scheduler_output.h"

namespace tavin::sch::base {

class Simple_scheduler_output final : public Scheduler_output {
public:
    Simple_scheduler_output(const std::string& pipe_name, std::shared_ptr<const cmp::Message> message);

    // A shared output of (pipe name, message), made from the calling
    // thread's last released one when that has the same pipe name. Throws
    // std::bad_alloc.
    static std::shared_ptr<const Simple_scheduler_output> make(const std::string& pipe_name,
                                                               std::shared_ptr<const cmp::Message> message);

    const Messages& get_messages() const override { return messages_; }

private:
    struct Recycler;

    Messages messages_;
};

} // namespace tavin::sch::base
