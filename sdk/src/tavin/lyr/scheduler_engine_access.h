#pragma once
// tavin::lyr::Scheduler_engine_access: how the presentation side reaches
// the pipes and components of the local running scheduler engine. The
// server layer implements it; the presentation layer holds it by weak
// pointer. Both look-ups give an empty result while no engine runs or
// nothing matches.
//
// Thread-safe.

#include <memory>
#include <string>

namespace tavin::cmp {
class Component;
}
namespace tavin::sch {
class Scheduler_pipe;
}

namespace tavin::lyr {

class Scheduler_engine_access {
public:
    virtual ~Scheduler_engine_access() = default;
    // The component of that instance id in the running engine.
    virtual std::shared_ptr<cmp::Component> find_vertex(const std::string& instance_id) const = 0;
    // The scheduler pipe of that name in the running engine.
    virtual std::shared_ptr<sch::Scheduler_pipe> find_pipe(const std::string& name) const = 0;
};

} // namespace tavin::lyr
