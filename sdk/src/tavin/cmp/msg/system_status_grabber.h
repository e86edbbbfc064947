#pragma once
// tavin::cmp::msg::System_status_grabber: reports the space of a list of
// disk paths and the load of the processors, each at its own interval, as
// base-type messages on "output-pipe". A disk message carries one SpaceInfo
// per measured path; a CPU message one CpuInfo per processor and the total
// load. The Disk cleaner and the user interface read them.
//
// Autonomous: two blocking runnables on the process thread pool, one per
// kind of measurement; each builds and sends under the processing lock in
// shared mode (the CPU runnable samples before it takes the lock).

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tavin/cmp/msg/built_in_component.h"

namespace tavin::cmp::msg {

class System_status_grabber : public Built_in_component<System_status_grabber> {
public:
    System_status_grabber();
    ~System_status_grabber() override;

    static Component_info make_component_info();

    // Pipe and property ids.
    static const std::string& output_pipe_id();                      // "output-pipe"
    static const std::string& disk_space_measurement_interval_id();  // "disk_space_measurement_interval"
    static const std::string& disk_space_paths_id();                 // "disk_space_paths"
    static const std::string& cpu_usage_measurement_interval_id();   // "cpu_usage_measurement_interval"
    static const std::string& cpu_usage_measurement_timestep_id();   // "cpu_usage_measurement_timestep"

protected:
    // Reads the four properties; intervals and the timestep not greater
    // than 0 become 0.
    bool do_initialize(const Initialization_context& context) override;
    // The disk runnable, then the CPU runnable, each with its interval as
    // period; an interval of more than 429,496,729.5 s throws Bad_cast_to.
    Runnables get_runnables(const Initialization_context& context) override;

private:
    // One SpaceInfo per path whose space can be read; a path that cannot
    // be read is left out with a rate-limited Warning.
    void measure_disks();
    // Samples the platform's CPU monitor over the timestep; a failure is
    // logged at Warning and nothing is sent.
    void measure_cpu();

    double disk_interval_ = 5.0;
    double cpu_interval_ = 5.0;
    double cpu_timestep_ = 0.2;
    std::vector<std::filesystem::path> disk_paths_{"/"};

    struct Disk_warning;
    std::unique_ptr<Disk_warning> disk_warning_;
};

} // namespace tavin::cmp::msg
