#pragma once
// tavin::cmp::Plugin_singletons: the host's process singletons handed to a
// component plug-in library through its `set_singletons` export, so that
// the plug-in logs through the host's logger and runs on the host's pool.
// Part of the plug-in interface: the field order is fixed for the interface
// version.

#include <memory>

namespace tavin::log {
class Logger;
}
namespace tavin::ext::bst::asio {
class Io_service_context;
}
namespace tavin::util {
class Period_timer;
}
namespace tavin::util::rec {
class Recording_manager;
}

namespace tavin::cmp {

struct Plugin_singletons {
    // Takes each singleton through its accessor, in field order (creating
    // those nobody holds), and logs at Debug the ones created just now;
    // after creating the thread pool it waits 0.1 s so that the pool is up.
    // An accessor that yields nothing throws Invalid_pointer. The recording
    // manager is the process's one (util::rec::Recording_manager_singleton).
    Plugin_singletons();

    std::shared_ptr<log::Logger> logger;
    std::shared_ptr<ext::bst::asio::Io_service_context> io_service_context;
    std::shared_ptr<util::Period_timer> period_timer;
    std::shared_ptr<util::rec::Recording_manager> recording_manager;
};

} // namespace tavin::cmp
