#pragma once
// tavin::xtn::Extension_singletons: the host's process singletons handed
// to an extension (Extension::set_singletons), so that it logs through the
// host's logger and reads the host's application information. The
// extension copies the pointers it wants to keep; the object handed over
// is a temporary. Part of the extension interface: the member order is
// fixed.

#include <memory>

namespace tavin::log {
class Logger;
}
namespace tavin::util::app {
class Application_info;
}

namespace tavin::xtn {

// Where Extension_singletons takes the application information from. The
// application information lies above this layer, so its accessor's
// translation unit passes itself in while the SDK library loads.
using Application_info_source = std::shared_ptr<util::app::Application_info> (*)();
void set_application_info_source(Application_info_source source) noexcept;

struct Extension_singletons {
    // Takes the logger, then the application information, through their
    // accessors (creating those nobody holds) and logs at Debug
    // "%s singleton created." for each one made just now. An accessor that
    // yields nothing, or no application information source, throws
    // Invalid_pointer.
    Extension_singletons();

    std::shared_ptr<log::Logger> logger;
    std::shared_ptr<util::app::Application_info> application_info;
};

} // namespace tavin::xtn
