#pragma once
// A system on this machine as the program runs one: a second-generation
// server on loopback running a pipeline whose inputs pass straight to
// outputs (set and started from its start-up options), and the
// application's client connected to it through a presentation layer
// connector whose transducer is "QEL_Application". The test extension's
// pass-through transformer stands for the transformers a program's
// extensions bring. It sets the process's program options: one at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/pool_keeper.h"
#include "support/temp_dir.h"

namespace tavin::lyr {
class Pipe_container;
}
namespace tavin::lyr::mgr {
class Manager;
class Presentation_layer_connector;
}
namespace tavin::lyr::prs {
class Transducer;
}
namespace tavin::xtn {
class Extension_manager;
}

namespace tavin::test {

class Local_system {
public:
    // Input pipe name, output pipe name.
    using Passes = std::vector<std::pair<std::string, std::string>>;

    // `application_pipes`, when given, join the connector before the
    // services start, as the program's own pipes do; `options` are further
    // start-up options of the system.
    Local_system(const Passes& passes, const std::string& system_guid,
                 lyr::Pipe_container* application_pipes = nullptr, const std::vector<std::string>& options = {});
    ~Local_system();
    Local_system(const Local_system&) = delete;
    Local_system& operator=(const Local_system&) = delete;

    // Whether the client had the server's output catalogue within 20 s.
    bool ready() const noexcept { return ready_; }
    const std::shared_ptr<lyr::prs::Transducer>& transducer() const noexcept { return transducer_; }
    std::string url() const { return "tcp://127.0.0.1:" + std::to_string(port_); }
    // A directory of the system's own, gone with it.
    const Temp_dir& dir() const noexcept { return dir_; }

    // Stops the client and the services and waits until their buses are
    // let go of; false when one is still held. Sinks and sources made from
    // the transducer go first. The destructor stops what is still running.
    bool stop();

private:
    const Pool_keeper pool_keeper_;
    const std::shared_ptr<xtn::Extension_manager> extensions_;
    Temp_dir dir_;
    const std::uint16_t port_;
    std::shared_ptr<lyr::mgr::Presentation_layer_connector> connector_;
    std::unique_ptr<lyr::mgr::Manager> manager_;
    std::shared_ptr<lyr::prs::Transducer> transducer_;
    bool ready_ = false;
};

} // namespace tavin::test
