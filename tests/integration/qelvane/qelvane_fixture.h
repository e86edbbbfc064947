#pragma once
// Runs the built qelvane executable (or a copy of it) with its data
// directory in a temporary folder and collects what it prints on standard
// output and how it ends.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/shell.h"
#include "support/temp_dir.h"

namespace tavin::test {

using Run_result = Shell_result;

// The Python modules generated from the schemas, for the peers.
inline const std::string generated_modules = std::string(TAVIN_BINARY_DIR) + "/gen/python";

// The id of the visible window titled "Qelvane" on the display, or "" when
// none maps within the time. A search that ends in an error (a window it
// looked at went away meanwhile, as happens while the program starts) is
// made again.
std::string mapped_qelvane_window(std::chrono::seconds within);

// A ZeroMQ address on the loopback interface.
inline std::string loopback_url(std::uint16_t port) { return "tcp://127.0.0.1:" + std::to_string(port); }

// A subscriber to every event of the program serving at `port` (events on
// the next port), printing "message …" lines. A subscription reaches the
// program some time after the subscriber's handshake, and what is
// published before is lost, so it counts as subscribed only once a request
// of its own (DISCOVER_SYSTEMS, which the server echoes to subscribers) has
// come back to it; a test failure when none does.
std::unique_ptr<Child_process> start_event_subscriber(std::uint16_t port);

// qelvane running in the background; what it prints on standard output and
// standard error is collected by a thread of its own, so it never blocks on
// a full pipe. Killed when still running at destruction.
class Qelvane_process {
public:
    // `environment`: what `env` takes before the program ("-u NAME",
    // "NAME=VALUE"), besides APPDATA.
    Qelvane_process(const std::filesystem::path& program, const std::filesystem::path& working_directory,
                    const std::filesystem::path& appdata, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
    ~Qelvane_process();

    Qelvane_process(const Qelvane_process&) = delete;
    Qelvane_process& operator=(const Qelvane_process&) = delete;

    // Whether the output holds `text` within the time.
    bool wait_for(const std::string& text, std::chrono::milliseconds within = std::chrono::seconds(10));
    // Whether the output from position `from` on comes to satisfy `holds`
    // within the time; looked at again on every line the program prints.
    bool wait_for_output(const std::function<bool(std::string_view)>& holds, std::size_t from,
                         std::chrono::milliseconds within);
    // How much it printed so far: a position for wait_for_output.
    std::size_t output_size();
    // Whether the program blocks SIGINT and SIGTERM (its waiting thread
    // takes them from then on) within the time.
    bool wait_until_signals_blocked(std::chrono::milliseconds within = std::chrono::seconds(10));
    void send_signal(int signal) { child_.send_signal(signal); }
    // The exit code (-1: killed at the deadline, or ended by a signal).
    int wait(std::chrono::milliseconds within = std::chrono::seconds(10)) { return child_.wait(within); }
    // The output so far.
    std::string output();
    // All of it: waits until the output ends (the program and whatever
    // inherited its output have gone).
    std::string all_output();
    pid_t pid() const noexcept { return child_.pid(); }

private:
    Child_process child_;
    std::mutex output_mutex_;  // guards output_
    std::condition_variable output_grew_;
    std::string output_;
    std::thread reader_;
};

class QelvaneTest : public testing::Test {
protected:
    // Runs qelvane in the temporary folder, which is also its APPDATA, for
    // runs that end by themselves (help, parse errors); see run_program.
    Run_result qelvane(const std::vector<std::string>& arguments);
    // Runs the program at that path in that working directory, with the
    // temporary folder as APPDATA, the services and discoverability off,
    // killed when it has not ended within a minute.
    Run_result run_program(const std::filesystem::path& program, const std::filesystem::path& working_directory,
                           const std::vector<std::string>& arguments);

    // Starts qelvane in the temporary folder, which is also its APPDATA.
    std::unique_ptr<Qelvane_process> start_qelvane(const std::vector<std::string>& arguments);
    // The same for another program.
    std::unique_ptr<Qelvane_process> start_program(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments);
    // Starts qelvane, sends `signal` once it takes it, and returns how the
    // program ended and what it printed.
    Run_result run_until_signalled(const std::vector<std::string>& arguments, int signal);

    // The arguments with both services off: nothing is bound, nothing is
    // broadcast.
    static std::vector<std::string> without_services(std::vector<std::string> arguments) {
        arguments.insert(arguments.end(),
                         {"--v2-server", "off", "--discoverer-service", "off", "--v2-discovery", "off"});
        return arguments;
    }

    static std::filesystem::path built_qelvane();
    std::filesystem::path settings_file() const { return dir.path() / "Tavinworks" / "qelvane.ini"; }
    void write_settings(const std::string& content);
    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // What the runs get besides APPDATA, as `env` takes it. By default
    // they run without a display, as a system without its window.
    std::vector<std::string> environment{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};

    Temp_dir dir;
};

} // namespace tavin::test
