/*
 * Runs a function in a forked child and carries its text back over a pipe and its outcome in the
 * exit status. The parent first drains the pipe, then reaps the child, both against one deadline,
 * so a child that outlives it is killed. The other two functions serve such a body: one looks up
 * the ids to switch to, the other switches.
 */
#include "support/forked_child.h"

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <thread>

namespace tavin::test {

using Clock = std::chrono::steady_clock;

namespace {

// A pipe may take only part of the text, so the rest is sent from where the last write stopped.
void write_all(int descriptor, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(descriptor, text.data() + done, text.size() - done);
        if (count <= 0) return;
        done += static_cast<std::size_t>(count);
    }
}

} // namespace

Forked_result run_forked(const std::function<std::string()>& body, std::chrono::milliseconds timeout) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, "no pipe"};
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {-1, "no fork"};
    }
    if (child == 0) {
        ::close(fds[0]);
        int code = 0;
        std::string out;
        try {
            out = body();
        } catch (const std::exception& error) {
            out = error.what();
            code = 2;
        } catch (...) {
            code = 2;
        }
        // _exit skips the exit handlers and stdio flushing that the child inherited from the test
        // process.
        write_all(fds[1], out);
        ::_exit(code);
    }
    ::close(fds[1]);
    Forked_result result;
    const auto deadline = Clock::now() + timeout;
    // The parent has closed its own write end, so read returns 0 once the child's copy is closed.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd item{fds[0], POLLIN, 0};
        // A poll that times out or fails goes back to the top, where the deadline is checked
        // again.
        if (::poll(&item, 1, static_cast<int>(left)) <= 0) continue;
        char chunk[4096];
        const ssize_t count = ::read(fds[0], chunk, sizeof chunk);
        if (count <= 0) break;
        result.out.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            // exit_code is still -1 here, and out keeps what arrived before the kill.
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::optional<User_ids> unprivileged_user() {
    if (::geteuid() != 0) return std::nullopt;
    passwd entry{};
    passwd* found = nullptr;
    char buffer[4096];
    if (::getpwnam_r("nobody", &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return std::nullopt;
    return User_ids{found->pw_uid, found->pw_gid};
}

bool become(const User_ids& user) {
    // Order matters: once setuid has given up root, the groups and the gid can no longer be
    // changed.
    return ::setgroups(0, nullptr) == 0 && ::setgid(user.gid) == 0 && ::setuid(user.uid) == 0 && ::getuid() == user.uid;
}

} // namespace tavin::test
