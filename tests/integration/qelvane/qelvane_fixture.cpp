/*
 * Starts the built program for the tests in two ways. qelvane() and run_program() run it to its
 * end through a shell command and return output and exit code; start_qelvane() and start_program()
 * give a Qelvane_process that stays alive while the test watches it. There a reader thread
 * collects the output under output_mutex_, and the wait functions sleep on output_grew_ until a
 * condition holds. To stop a run by a signal, the test first waits until the signals are blocked,
 * then signals, waits for the end and takes the output, as run_until_signalled() does.
 */
#include "qelvane_fixture.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "support/eventually.h"
#include "support/subscription.h"

namespace tavin::test {

namespace fs = std::filesystem;

fs::path QelvaneTest::built_qelvane() {
    const char* binary_dir = std::getenv("TAVIN_BINARY_DIR");
    // The environment variable, when set, wins over the path compiled in, so the same test binary
    // can be pointed at another build directory.
    return (binary_dir != nullptr ? fs::path(binary_dir) : fs::path(TAVIN_BINARY_DIR)) / "bin" / "qelvane";
}

// Gives the id of the first matching window, or an empty string when the time is up. If xdotool
// fails early, the loop tries again with whatever time is left.
std::string mapped_qelvane_window(std::chrono::seconds within) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + within;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // This check also keeps a zero from reaching timeout, which would take it as no limit at
        // all.
        if (left <= 0) return "";
        // Waits for the window itself; ends early only on such an error.
        const auto found = shell("timeout " + std::to_string(left / 1000.0) +
                                 " xdotool search --sync --onlyvisible --name '^Qelvane$' 2>/dev/null");
        if (found.exit_code == 0 && !found.out.empty()) return found.out.substr(0, found.out.find('\n'));
        // timeout exits with 124 when it had to end the command.
        if (found.exit_code == 124) return "";  // the deadline
    }
}

Run_result QelvaneTest::qelvane(const std::vector<std::string>& arguments) {
    return run_program(built_qelvane(), dir.path(), arguments);
}

Run_result QelvaneTest::run_program(const fs::path& program, const fs::path& working_directory,
                                    const std::vector<std::string>& arguments) {
    // Meant for runs that end by themselves; should one not, it binds and
    // broadcasts nothing and is killed after a minute.
    std::string command = "cd " + shell_quote(working_directory.string()) + " && env";
    for (const auto& item : environment) command += " " + shell_quote(item);
    // APPDATA comes after the test's own variables, and env lets the later assignment win, so the
    // program keeps its files in the test's directory.
    command += " APPDATA=" + shell_quote(dir.path().string()) + " timeout -s KILL 60 " + shell_quote(program.string());
    for (const auto& argument : without_services(arguments)) command += " " + shell_quote(argument);
    return shell(command);
}

namespace {

// With exec the shell is replaced by env and env by the program, so the child's pid is the
// program's own. Signals and the look into /proc depend on that. Error output joins standard
// output, so the reader sees both in one stream.
std::string start_command(const fs::path& program, const fs::path& working_directory, const fs::path& appdata,
                          const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::string command = "cd " + shell_quote(working_directory.string()) + " && exec env";
    for (const auto& item : environment) command += " " + shell_quote(item);
    command += " APPDATA=" + shell_quote(appdata.string()) + " " + shell_quote(program.string());
    for (const auto& argument : arguments) command += " " + shell_quote(argument);
    return command + " 2>&1";
}

// Whether one of the process's threads blocks all of `signals` (/proc). The
// thread waiting in sigwait shows them unblocked while it waits, the
// threads it started later keep them blocked.
bool some_thread_blocks(pid_t pid, unsigned long long signals) {
    std::error_code error;
    // With the error code, a process that has already ended gives an empty loop and the answer
    // false instead of an exception.
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::ifstream status(task.path() / "status");
        std::string line;
        // The SigBlk line holds a hexadecimal mask in which signal n is bit n - 1. All wanted bits
        // must be set in the same thread; one signal blocked here and the other there does not
        // count.
        while (std::getline(status, line))
            if (line.rfind("SigBlk:", 0) == 0 && (std::stoull(line.substr(7), nullptr, 16) & signals) == signals)
                return true;
    }
    return false;
}

} // namespace

Qelvane_process::Qelvane_process(const fs::path& program, const fs::path& working_directory, const fs::path& appdata,
                                 const std::vector<std::string>& arguments,
                                 const std::vector<std::string>& environment)
    : child_("/bin/sh", {"-c", start_command(program, working_directory, appdata, arguments, environment)}) {
    // Reading all the time keeps the pipe from filling up, which would stall the program. The
    // limit of 100 ms lets the loop look again whether the output has ended.
    reader_ = std::thread([this] {
        while (!child_.output_ended()) {
            if (auto line = child_.read_line(std::chrono::milliseconds(100))) {
                {
                    std::lock_guard lock(output_mutex_);
                    output_ += *line + "\n";
                }
                output_grew_.notify_all();
            }
        }
    });
}

Qelvane_process::~Qelvane_process() {
    // Killing comes first: it ends the output, which ends the reader's loop, so that join() can
    // return. Destroying a thread that is still joinable would terminate the test program.
    child_.send_signal(SIGKILL);
    child_.wait(std::chrono::seconds(5));
    if (reader_.joinable()) reader_.join();
}

// Joining waits for the end of the output, so the result is complete, but the call blocks for as
// long as the program runs.
std::string Qelvane_process::all_output() {
    if (reader_.joinable()) reader_.join();
    return output();
}

// Returns a copy, because the reader may append as soon as the lock is released.
std::string Qelvane_process::output() {
    std::lock_guard lock(output_mutex_);
    return output_;
}

bool Qelvane_process::wait_for(const std::string& text, std::chrono::milliseconds within) {
    // Searches from the beginning, so text that was printed before the call counts at once.
    return wait_for_output([&](std::string_view out) { return out.find(text) != std::string_view::npos; }, 0,
                           within);
}

bool Qelvane_process::wait_for_output(const std::function<bool(std::string_view)>& holds, std::size_t from,
                                      std::chrono::milliseconds within) {
    std::unique_lock lock(output_mutex_);
    return output_grew_.wait_for(lock, within, [&] {
        // from is cut to the current size, since substr throws beyond the end. A caller can take
        // output_size() before an action and pass it here to see just the text that follows. The
        // condition runs with the mutex held, so it must not call output() or output_size().
        return holds(std::string_view(output_).substr(std::min(from, output_.size())));
    });
}

std::size_t Qelvane_process::output_size() {
    std::lock_guard lock(output_mutex_);
    return output_.size();
}

bool Qelvane_process::wait_until_signals_blocked(std::chrono::milliseconds within) {
    // On Linux SIGINT is 2 and SIGTERM 15, which gives bits 1 and 14, or 0x4002.
    const unsigned long long wanted = (1ULL << (SIGINT - 1)) | (1ULL << (SIGTERM - 1));
    return eventually([&] { return some_thread_blocks(pid(), wanted); }, within);
}

std::unique_ptr<Qelvane_process> QelvaneTest::start_qelvane(const std::vector<std::string>& arguments) {
    return start_program(built_qelvane(), arguments);
}

std::unique_ptr<Qelvane_process> QelvaneTest::start_program(const fs::path& program,
                                                           const std::vector<std::string>& arguments) {
    return std::make_unique<Qelvane_process>(program, dir.path(), dir.path(), arguments, environment);
}

Run_result QelvaneTest::run_until_signalled(const std::vector<std::string>& arguments, int signal) {
    auto program = start_qelvane(arguments);
    Run_result result;
    // A signal sent before the program has blocked it would kill it by default action and test
    // nothing. If that state is not reached, the result holds the output so far, and the
    // destructor kills the program.
    if (!program->wait_until_signals_blocked()) {
        result.out = program->output();
        return result;
    }
    program->send_signal(signal);
    result.exit_code = program->wait();
    result.out = program->all_output();
    return result;
}

void QelvaneTest::write_settings(const std::string& content) {
    // An ofstream does not create directories. It replaces earlier content and closes at the end
    // of its statement, so a program started afterwards reads the whole file.
    fs::create_directories(settings_file().parent_path());
    std::ofstream(settings_file()) << content;
}

std::unique_ptr<Child_process> start_event_subscriber(std::uint16_t port) {
    const std::string peer = std::string(TAVIN_SOURCE_DIR) + "/sdk/tests/tavin/lyr/msg/system_v2/server_peer.py";
    auto subscriber = std::make_unique<Child_process>(
        debian_python(), std::vector<std::string>{peer, generated_modules, "sub", loopback_url(port + 1), "60", "10000"});
    // "ready" tells that the peer is up, not that its subscription has reached the publisher. So
    // requests are made until the subscriber reports one of them.
    EXPECT_EQ(subscriber->read_line(), "ready");
    const auto request = [&] {
        Child_process asking(debian_python(), {peer, generated_modules, "type", loopback_url(port), "5000", "79", "7"});
        // Reading to the end before waiting keeps the child from blocking on a full pipe.
        asking.read_all();
        asking.wait();
    };
    // A failure is recorded without leaving the function, so the caller gets the subscriber, and
    // with it the ownership, in either case.
    EXPECT_TRUE(await_subscription(*subscriber, request, "request_type=79"))
        << "no request of the subscriber's came back to it";
    return subscriber;
}

} // namespace tavin::test
