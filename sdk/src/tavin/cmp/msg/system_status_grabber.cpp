/*
 * Measures disk space and processor load periodically and sends each kind of result as its own
 * message. Initialization copies the property values into members; get_runnables() then binds one
 * runnable to each measurement and hands over its interval, so it has to follow initialization to
 * see the configured values. The two measurements share the configuration members and the
 * processing subject, on which both hold a read scope while they build and send. An unreadable
 * path is skipped, whereas a failed CPU measurement sends nothing.
 */
#include "tavin/cmp/msg/system_status_grabber.h"

#include <exception>
#include <system_error>

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include "tavin/cmp/msg/base_type_message.h"
#include "tavin/cmp/msg/duration_property.h"
#include "tavin/cmp/msg/icons/component_icons.h"
#include "tavin/cmp/property_makers.h"
#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"
#include "tavin/msg/container/v1/message_builder.h"
#include "tavin/pb/container/v1/BaseType.pb.h"
#include "tavin/run/simple_blocking_runnable.h"

#if defined(__linux__)
#include "tavin/ext/hwmon/cpu_monitor_linux.h"
#else
#include "tavin/ext/hwmon/cpu_monitor_base.h"
#endif

namespace tavin::cmp::msg {

namespace {

namespace fs = std::filesystem;
using tavin::msg::container::v1::Message_builder;

#if defined(__linux__)
using Platform_cpu_monitor = ext::hwmon::CPU_monitor_linux;
#else
using Platform_cpu_monitor = ext::hwmon::CPU_monitor_base;
#endif

const char* const log_prefix = "[System_status_grabber] ";

// A caller may pass an entry it has prepared, such as one a rate limiter was applied to. Without
// one, a new Warning entry is made for the call and the line is not rate-limited.
void log_warning(const std::string& text, log::Entry entry = log::Entry(log::Severity::Warning)) {
    entry.write(Text(log_prefix + text));
}

} // namespace

// Folds repeated failures of the disk paths into one line a minute. Used by
// the disk runnable only.
struct System_status_grabber::Disk_warning {
    log::Rate_limiter limiter{boost::posix_time::minutes(1)};
};

// Disk_warning is only declared in the header, so this constructor and the destructor must both
// stand after its definition above, where the unique_ptr can create and delete it.
System_status_grabber::System_status_grabber() : disk_warning_(std::make_unique<Disk_warning>()) {
    std::vector<Directory_path> default_paths;
    // The member holds filesystem paths while the property takes Directory_path values;
    // do_initialize() makes the reverse conversion.
    for (const auto& path : disk_paths_) default_paths.emplace_back(path);
    add_shared_property(disk_space_measurement_interval_id(),
                        make_shared_double_property(Text("Disk Measurement Interval"),
                                                    Text("The interval in seconds between each disk measurement."),
                                                    disk_interval_));
    add_shared_property(disk_space_paths_id(),
                        make_shared_directory_path_list_property(Text("Disk Paths"), Text("The disk paths to measure."),
                                                                 std::move(default_paths)));
    add_shared_property(cpu_usage_measurement_interval_id(),
                        make_shared_double_property(Text("CPU usage measurement interval"),
                                                    Text("The interval in seconds between each CPU usage\n"
                                                         "             measurement."),
                                                    cpu_interval_));
    add_shared_property(
        cpu_usage_measurement_timestep_id(),
        make_shared_double_property(Text("CPU usage measurement timestep"),
                                    Text("The size of the sample taken to calculate to calculate the CPU usage."),
                                    cpu_timestep_));
}

// The runnables call into this object: end them before the members go.
System_status_grabber::~System_status_grabber() { stop_runnables(); }

Component_info System_status_grabber::make_component_info() {
    // The input map is empty: no message triggers this component, and its work comes from the
    // runnables alone.
    return Component_info(
        "tavin::cmp::msg::System_status_grabber", {},
        {{System_status_grabber::output_pipe_id(),
          Pipe_info({Base_type_safe_message::type_id()}, Text("Output"), Text("CPU and Disk usage information."))}},
        Processing_mode::Autonomous, Text("System Status"),
        Text("The disk status grabber periodically checks the system for disk space and CPU usage.\n"
             "This can be used in conjunction with the Disk Cleaner component. See that component for more info.\n"),
        {get_debug_keyword()}, icons::make_system_status_icon());
}

const std::string& System_status_grabber::output_pipe_id() {
    static const std::string id = "output-pipe";
    return id;
}

const std::string& System_status_grabber::disk_space_measurement_interval_id() {
    static const std::string id = "disk_space_measurement_interval";
    return id;
}

const std::string& System_status_grabber::disk_space_paths_id() {
    static const std::string id = "disk_space_paths";
    return id;
}

const std::string& System_status_grabber::cpu_usage_measurement_interval_id() {
    static const std::string id = "cpu_usage_measurement_interval";
    return id;
}

const std::string& System_status_grabber::cpu_usage_measurement_timestep_id() {
    static const std::string id = "cpu_usage_measurement_timestep";
    return id;
}

bool System_status_grabber::do_initialize(const Initialization_context&) {
    const auto& properties = get_property_access();
    const double disk_interval =
        clamp_duration(properties.get_property(disk_space_measurement_interval_id())->get_double_value());
    std::vector<fs::path> paths;
    // std::get throws when a list value is of another type than Directory_path. The paths are
    // gathered in a local list, so in that case disk_paths_ keeps its earlier content.
    for (const auto& value : properties.get_property(disk_space_paths_id())->get_values())
        paths.push_back(std::get<Directory_path>(value).path());
    const double cpu_interval =
        clamp_duration(properties.get_property(cpu_usage_measurement_interval_id())->get_double_value());
    const double cpu_timestep =
        clamp_duration(properties.get_property(cpu_usage_measurement_timestep_id())->get_double_value());
    // Assigned only after the last property has been read and converted, so a failure above does
    // not leave a mix of old and new settings.
    disk_interval_ = disk_interval;
    disk_paths_ = std::move(paths);
    cpu_interval_ = cpu_interval;
    cpu_timestep_ = cpu_timestep;
    return true;
}

Component::Runnables System_status_grabber::get_runnables(const Initialization_context&) {
    // The intervals are handed over at this point, while the paths and the timestep are read from
    // the members at each measurement. Both lambdas capture this, which is why the destructor has
    // to stop the runnables.
    return {run::make_simple_blocking_runnable([this] { measure_disks(); }, disk_interval_),
            run::make_simple_blocking_runnable([this] { measure_cpu(); }, cpu_interval_)};
}

void System_status_grabber::measure_disks() {
    // Held until the function returns, so it covers reading the paths, building the message and
    // sending it. As the scope is shared, a CPU measurement can build and send at the same time.
    Component_change_subject::Read_scope processing(processing_subject_);
    Message_builder builder(std::vector<std::string>{});
    builder.set_source_id(get_common_values().instance_id);
    auto system_info = builder.add_system_info();
    for (const auto& path : disk_paths_) {
        std::error_code error;
        // This overload reports a failure through the error code instead of throwing, so one
        // unreadable path does not cost the figures of the others.
        const fs::space_info space = fs::space(path, error);
        if (error) {
            log::Entry entry(log::Severity::Warning);
            // The limiter has to be applied before the entry is written. One limiter serves the
            // whole list, so failures of different paths are folded together and a logged line may
            // name only one of them.
            disk_warning_->limiter.apply(entry);
            log_warning("Failed to measure the disk space of '" + path.string() + "': " + error.message(), entry);
            continue;
        }
        // Available is passed before free. It counts what a process without privileges may use and
        // can be smaller than free, for instance where the file system reserves blocks for the
        // administrator.
        system_info.add_space_info(path.string(), space.capacity, space.available, space.free);
    }
    // Sent also when the list is empty or no path could be read; the message then has its system
    // info without space entries.
    send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
}

void System_status_grabber::measure_cpu() {
    try {
        // Created anew for each measurement and inside the try block, so a constructor that throws
        // is logged like a failed sample.
        Platform_cpu_monitor monitor;
        // Sampling spans the timestep, 0.2 s by default. Taking the read scope before it would
        // keep anyone who needs the subject exclusively waiting for the whole sample.
        const auto usage = monitor.sample(cpu_timestep_);
        Component_change_subject::Read_scope processing(processing_subject_);
        Message_builder builder(std::vector<std::string>{});
        builder.set_source_id(get_common_values().instance_id);
        auto system_info = builder.add_system_info();
        for (const auto& entry : usage.entries) system_info.add_cpu_info(entry.label, entry.percent);
        // The total is narrowed to float for this setter; the figures of the single entries are
        // passed on unconverted.
        system_info.set_cpu_usage(static_cast<float>(usage.total));
        send_output_message(make_base_type_safe_message(builder.take_message()), output_pipe_id());
    } catch (const std::string& text) {
        // A thrown std::string does not derive from std::exception, so it needs a handler of its
        // own for its text to reach the log.
        log_warning("Failed to run CPU usage monitor:" + text);
    } catch (const std::exception& exception) {
        log_warning(std::string("Failed to run CPU usage monitor:") + exception.what());
    } catch (...) {
        // Takes exceptions of the remaining types, so that these too end as a log line instead of
        // passing into the runnable. They offer no text to report.
        log_warning("Unknown error trying to run CPU usage monitor.");
    }
}

} // namespace tavin::cmp::msg
