#pragma once
// tavin::sch::Scheduler_output: what a scheduler output pipe hands to the
// consumers outside its engine: the messages it carries, by output pipe
// name. A published value is shared as constant and never changed.

#include <memory>

#include "tavin/util/fnv1a_hash.h"

namespace tavin::cmp {
class Message;
}

namespace tavin::sch {

class Scheduler_output {
public:
    using Messages = util::Fnv1a_text_map<std::shared_ptr<const cmp::Message>>;

    virtual ~Scheduler_output() = default;
    virtual const Messages& get_messages() const = 0;
};

} // namespace tavin::sch
