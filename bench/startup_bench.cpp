// Start-up of the program with its window: from exec to the first frame Qt
// Quick has rendered (its render loop's own timing, QSG_RENDER_TIMING=1),
// and the peak resident memory (VmHWM) at that frame, against a minimal Qt
// Quick program that shows the same window. One run each, on the display
// it is given (run under tools/with-display.sh). Prints
//
//   startup first_frame <ours_ms> baseline <ms> ratio <ours/baseline>
//   startup memory <ours_MiB> baseline <MiB> ratio <ours/baseline>
//
// The program runs with its services off and an empty data directory of
// its own; the goal is a first frame within 1.5 s.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Start {
    double first_frame_ms;
    double peak_mib;
};

double peak_resident_mib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;  // kB
    return 0;
}

// Waits for the child, killing it when it has not ended within the time.
void reap(pid_t pid, std::chrono::seconds within) {
    const auto deadline = Clock::now() + within;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return;
        }
        poll(nullptr, 0, 10);
    }
}

// Runs the program with its standard error on a pipe until it reports its
// first frame; nothing when it does not within a minute.
std::optional<Start> measure(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment_texts(environment);
    for (char** item = environ; *item != nullptr; ++item) environment_texts.emplace_back(*item);
    std::vector<char*> envp;
    for (auto& item : environment_texts) envp.push_back(item.data());
    envp.push_back(nullptr);

    const auto started = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_ends[1]);
    if (spawned != 0) {
        close(pipe_ends[0]);
        return std::nullopt;
    }

    std::optional<Start> result;
    std::string pending;
    const auto deadline = started + std::chrono::minutes(1);
    while (!result && Clock::now() < deadline) {
        pollfd readable{pipe_ends[0], POLLIN, 0};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (poll(&readable, 1, static_cast<int>(std::max<long long>(left, 0))) <= 0) break;
        char buffer[4096];
        const auto count = read(pipe_ends[0], buffer, sizeof buffer);
        if (count <= 0) break;
        pending.append(buffer, static_cast<std::size_t>(count));
        if (pending.find("Frame rendered with") != std::string::npos) {
            const auto took = Clock::now() - started;
            result = Start{std::chrono::duration<double, std::milli>(took).count(), peak_resident_mib(pid)};
        }
        // Keep only the last partial line.
        if (const auto end = pending.rfind('\n'); end != std::string::npos) pending.erase(0, end + 1);
    }
    kill(pid, SIGTERM);
    close(pipe_ends[0]);
    reap(pid, std::chrono::seconds(10));
    return result;
}

} // namespace

int main() {
    const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "startup_bench needs a display: run it under tools/with-display.sh\n");
        return 2;
    }
    char data_template[] = "/tmp/startup-bench-XXXXXX";
    const char* data = mkdtemp(data_template);
    if (data == nullptr) return 1;
    const std::vector<std::string> timing = {"QSG_RENDER_TIMING=1", std::string("APPDATA=") + data};

    const auto ours = measure({(bin / "qelvane").string(), "--v2-server", "off", "--v2-discovery", "off",
                               "--discoverer-service", "off"},
                              timing);
    const auto baseline = measure({(bin / "startup_minimal_window").string()}, timing);
    fs::remove_all(data);
    if (!ours || !baseline) {
        std::fprintf(stderr, "no first frame from %s\n", ours ? "the baseline" : "qelvane");
        return 1;
    }
    std::printf("startup first_frame %.0f baseline %.0f ratio %.2f\n", ours->first_frame_ms, baseline->first_frame_ms,
                ours->first_frame_ms / baseline->first_frame_ms);
    std::printf("startup memory %.1f baseline %.1f ratio %.2f\n", ours->peak_mib, baseline->peak_mib,
                ours->peak_mib / baseline->peak_mib);
    return 0;
}
