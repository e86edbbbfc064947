// PTO import against Hugin's checkpto (hugin-tools) on one file: a project
// of 200 images (one lens, the others linking to it) and 20,000 control
// point lines, grown from a fixture written by Hugin's tools. Ours reads
// the file, parses it and builds the setup in this process; checkpto is
// started on the same file, its output dropped. Prints
//   pto parse 200 20000 ours_ms <a> checkpto_ms <b> speedup <b/a>
//   pto checkpto_startup_ms <c>        (checkpto on a one-image file)
//   pto peak_rss_kib <n>               (this process)
// Times are wall-clock milliseconds, the best of several runs with ours and
// checkpto taking turns. speedup > 1: ours is faster.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tavin/log/logger.h"
#include "tavin/prj/util/pto/pto_import.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int images = 200;
constexpr int control_points = 20000;
constexpr int runs = 5;
constexpr auto checkpto_deadline = std::chrono::seconds(60);

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

// The fixture's first image line stays; its second (all lens and
// vignetting parameters linked to image 0) is repeated with its own yaw and
// name; control points join every image to the next.
std::string grow(const std::string& fixture)
{
    std::istringstream in(fixture);
    std::string line, first, linked, head, tail;
    bool images_seen = false;
    while (std::getline(in, line)) {
        if (line.rfind("i ", 0) == 0) {
            if (first.empty())
                first = line;
            else if (linked.empty())
                linked = line;
            images_seen = true;
        } else {
            (images_seen ? tail : head) += line + "\n";
        }
    }
    if (first.empty() || linked.empty())
        throw std::runtime_error("the fixture needs two image lines");
    const auto yaw = linked.find(" y0 ");
    const auto name = linked.rfind(" n\"");
    if (yaw == std::string::npos || name == std::string::npos)
        throw std::runtime_error("the fixture's second image line has no y0 or name");

    std::string text = head + first + "\n";
    char number[64];
    for (int k = 1; k < images; ++k) {
        std::snprintf(number, sizeof number, " y%.1f ", k * 1.8);
        text += linked.substr(0, yaw) + number + linked.substr(yaw + 4, name - yaw - 4) + " n\"img" +
                std::to_string(k) + ".ppm\"\n";
    }
    text += tail;
    for (int k = 0; k < control_points; ++k) {
        std::snprintf(number, sizeof number, "c n%d N%d x%d.25 y%d.5 X%d.75 Y%d.125 t0\n", k % images,
                      (k + 1) % images, 10 + k % 17, 5 + k % 13, 12 + k % 19, 7 + k % 11);
        text += number;
    }
    return text;
}

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double ours_ms(const fs::path& pto)
{
    const auto start = Clock::now();
    std::string report;
    const auto setup =
        tavin::prj::util::pto::parse(read_file(pto), [&](const std::string& text) { report = text; });
    const double ms = ms_since(start);
    if (!setup || setup->scenes.empty() || setup->scenes.begin()->views.size() != std::size_t(images))
        throw std::runtime_error("the grown project did not import:\n" + report);
    return ms;
}

// checkpto on the file, its output dropped; killed at the deadline.
double checkpto_ms(const fs::path& pto)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::string program = "checkpto", path = pto.string();
    char* argv[] = {program.data(), path.data(), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "checkpto", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start checkpto (hugin-tools)");
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            throw std::runtime_error("lost checkpto");
        if (Clock::now() - start > checkpto_deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            throw std::runtime_error("checkpto ran past its deadline");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    const double ms = ms_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("checkpto failed on " + path);
    return ms;
}

struct Temp_dir {
    fs::path path;
    Temp_dir()
    {
        std::string pattern = (fs::temp_directory_path() / "pto_bench.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary directory");
        path = pattern;
    }
    ~Temp_dir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Standard output is data.
    const auto sink = tavin::log::add_stdout_sink(std::cerr, tavin::log::Severity::Warning);
    try {
        const fs::path fixture = argc > 1 ? fs::path(argv[1]) : fs::path(TAVIN_PTO_BENCH_FIXTURE);
        const std::string text = read_file(fixture);
        Temp_dir dir;
        const fs::path big = dir.path / "grown.pto", small = dir.path / "one.pto";
        write_file(big, grow(text));
        // One image: the fixture's panorama line and first image line.
        std::string one;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("p ", 0) == 0 || (line.rfind("i ", 0) == 0 && one.find("\ni ") == std::string::npos))
                one += line + "\n";
        write_file(small, one);

        double ours = 1e300, theirs = 1e300, startup = 1e300;
        for (int run = 0; run < runs; ++run) {
            ours = std::min(ours, ours_ms(big));
            theirs = std::min(theirs, checkpto_ms(big));
            startup = std::min(startup, checkpto_ms(small));
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("pto parse %d %d ours_ms %.2f checkpto_ms %.2f speedup %.2f\n", images, control_points, ours,
                    theirs, theirs / ours);
        std::printf("pto checkpto_startup_ms %.2f\n", startup);
        std::printf("pto peak_rss_kib %ld\n", usage.ru_maxrss);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "pto_bench: %s\n", error.what());
        return 1;
    }
}
