#pragma once
// Accessor of the process's one util::rec::Recording_manager: the scheduler
// engine node drives it, the server runs it, and component plug-ins (the
// recording writers) register their locations with it. The singleton
// holder keeps it for the whole run, so a plug-in that took it at load
// time finds the same manager when it starts.

#include <memory>

namespace tavin::util::rec {

class Recording_manager;

class Recording_manager_singleton {
public:
    // The living manager, or a new one (stopped). Thread-safe.
    static std::shared_ptr<Recording_manager> instance();
    // The living manager, or an empty pointer; never creates one.
    static std::shared_ptr<Recording_manager> peek();
};

} // namespace tavin::util::rec
