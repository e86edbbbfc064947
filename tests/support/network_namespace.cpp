/*
 * Decides whether a test body may run here and, if not, starts the same test again inside a new
 * network namespace. An environment variable carries the outer namespace's identity to the nested
 * run. Its presence tells the two runs apart, and its value lets the nested run check that it
 * really is somewhere else. Loopback is set up only after that check, so the outer namespace's
 * routes are left alone.
 */
#include "support/network_namespace.h"

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <mutex>

#include "support/child_process.h"

namespace tavin::test {

namespace {

constexpr const char* namespace_variable = "TAVIN_TEST_NETNS";

std::string first_existing(std::initializer_list<const char*> paths) {
    for (const char* path : paths)
        if (::access(path, X_OK) == 0) return path;
    // An empty string means that none of the paths is executable by this process.
    return {};
}

std::string read_link(const char* path) {
    std::array<char, 4096> buffer{};
    // readlink adds no terminator, so the string is built from the returned size; a failure gives
    // an empty string.
    const auto size = ::readlink(path, buffer.data(), buffer.size() - 1);
    return size > 0 ? std::string(buffer.data(), static_cast<std::size_t>(size)) : std::string();
}

// Gives the program's exit status, or -1 when an exception came up, whose text then joins the
// output. The timeout covers reading the output; the exit is then given 5 seconds more.
int run(const std::string& program, const std::vector<std::string>& arguments, std::string* output = nullptr,
        std::chrono::seconds timeout = std::chrono::seconds(10)) {
    try {
        Child_process child(program, arguments);
        const auto lines = child.read_all(timeout);
        if (output)
            for (const auto& line : lines) *output += line + "\n";
        return child.wait(std::chrono::seconds(5));
    } catch (const std::exception& error) {
        if (output) *output += error.what();
        return -1;
    }
}

// The unshare options that make a namespace here, or "" when none do.
const std::string& unshare_options(const std::string& unshare) {
    // The probe runs once per process and later calls reuse its answer, including an empty one.
    static std::once_flag once;
    static std::string options;
    std::call_once(once, [&] {
        // "-rn" also makes a user namespace, which lets a user without root create the network
        // one; "-n" is tried when that fails.
        for (const char* candidate : {"-rn", "-n"})
            if (run(unshare, {candidate, "true"}) == 0) {
                options = candidate;
                return;
            }
    });
    return options;
}

// Loopback up, the limited broadcast routed over it; once per process.
bool prepare_loopback(std::string& reason) {
    static std::once_flag once;
    static std::string failure;
    std::call_once(once, [] {
        if (run_ip({"link", "set", "lo", "up"}) != 0)
            failure = "ip link set lo up failed";
        else if (run_ip({"route", "add", "broadcast", "255.255.255.255", "dev", "lo", "table", "local", "src",
                         "127.0.0.1"}) != 0)
            failure = "the broadcast route on lo could not be added";
    });
    // A failure is remembered too, so later tests in the process get the same reason without
    // running ip again.
    reason = failure;
    return failure.empty();
}

} // namespace

std::string ip_program() { return first_existing({"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}); }

int run_ip(const std::vector<std::string>& arguments) { return run(ip_program(), arguments); }

Network_namespace_run enter_network_namespace(std::chrono::seconds timeout) {
    using State = Network_namespace_run::State;
    Network_namespace_run result;
    const std::string own = read_link("/proc/self/ns/net");
    // Set only for a nested run, where it holds the link text of the namespace that started it.
    if (const char* started_from = std::getenv(namespace_variable)) {
        // An unreadable link counts as not separated, since the two namespaces could not be
        // compared.
        if (own.empty() || own == started_from) {
            result.state = State::refused;
            result.reason = "not in a network namespace of its own: refusing to broadcast";
            return result;
        }
        if (!prepare_loopback(result.reason)) {
            result.state = State::refused;
            return result;
        }
        result.state = State::inside;
        return result;
    }
    const std::string unshare = first_existing({"/usr/bin/unshare", "/bin/unshare"});
    if (unshare.empty()) {
        // state keeps its default, unavailable, on this and the next two returns, which makes the
        // macro skip the test.
        result.reason = "unshare (util-linux) is not installed";
        return result;
    }
    if (ip_program().empty()) {
        result.reason = "ip (iproute2) is not installed";
        return result;
    }
    const std::string& options = unshare_options(unshare);
    if (options.empty()) {
        result.reason = "no network namespace can be made here (unshare -rn and unshare -n fail)";
        return result;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    // Names just the current test, for example --gtest_filter=Discoverer.BroadcastsToBothPorts, so
    // the nested process runs no other.
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    result.state = State::ran;
    // env sets the variable and then starts this binary. /proc/self/exe is resolved here, in the
    // test process, because inside unshare or env it would name those programs. The last flag lets
    // a disabled test that was asked for explicitly run in the nested process as well.
    result.exit_status = run(unshare,
                             {options, "/usr/bin/env", std::string(namespace_variable) + "=" + own,
                              read_link("/proc/self/exe"), filter, "--gtest_also_run_disabled_tests"},
                             &result.output, timeout);
    return result;
}

} // namespace tavin::test
