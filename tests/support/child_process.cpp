/*
 * Starts a child with its standard input and output on pipes and reads the output as lines under
 * deadlines. read_line gathers chunks in buffer_ and cuts one line off per call; read_all repeats
 * it against one common deadline. wait reaps the child and keeps the result in status_; once that
 * is set, send_signal and the destructor leave the pid alone, as the system may have given it to
 * another process.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavin::test {

using Clock = std::chrono::steady_clock;

Child_process::Child_process(const std::string& program, const std::vector<std::string>& arguments) {
    int pipe_fds[2];
    int input_fds[2];
    // O_CLOEXEC shuts the original descriptors in the child, while the copies made by dup2 stay
    // open. A child that kept its own write end of the input pipe would never see that input end.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("Child_process: no pipe");
    if (::pipe2(input_fds, O_CLOEXEC) != 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        throw std::runtime_error("Child_process: no pipe");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, input_fds[0], STDIN_FILENO);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    ::close(input_fds[0]);
    // posix_spawn returns the error number. The destructor does not run when a constructor throws,
    // so the two ends still open are closed here.
    if (rc != 0) {
        ::close(pipe_fds[0]);
        ::close(input_fds[1]);
        throw std::runtime_error("Child_process: cannot start " + program);
    }
    output_ = pipe_fds[0];
    input_ = input_fds[1];
}

void Child_process::send_signal(int signal) {
    if (!status_) ::kill(pid_, signal);
}

Child_process::~Child_process() {
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    if (output_ >= 0) ::close(output_);
    if (input_ >= 0) ::close(input_);
}

bool Child_process::write_line(const std::string& text) {
    const std::string line = text + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        // Writing to a pipe nobody reads raises SIGPIPE: look first.
        pollfd item{input_, POLLOUT, 0};
        if (::poll(&item, 1, 1000) <= 0 || (item.revents & (POLLERR | POLLHUP))) return false;
        const ssize_t n = ::write(input_, line.data() + written, line.size() - written);
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> Child_process::read_line(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Buffered lines come before the deadline check, so they are returned even with a timeout
        // of zero. A chunk "a\nb\nc" yields "a" and "b" from one read; "c" waits for its line end
        // or the end of the output.
        const auto end = buffer_.find('\n');
        if (end != std::string::npos) {
            std::string line = buffer_.substr(0, end);
            buffer_.erase(0, end + 1);
            return line;
        }
        if (ended_) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd item{output_, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check above decides.
        if (::poll(&item, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(output_, chunk, sizeof chunk);
        if (n <= 0) {
            ended_ = true;
            if (!buffer_.empty()) {
                std::string rest;
                rest.swap(buffer_);
                return rest;
            }
        } else {
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }
}

std::vector<std::string> Child_process::read_all(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    std::vector<std::string> lines;
    while (auto line = read_line(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())))
        lines.push_back(*line);
    return lines;
}

int Child_process::wait(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    // The output is not read here, so a child that prints more than the pipe holds needs its lines
    // read first.
    while (!status_) {
        int status = 0;
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            // Exit code 3 gives 3; death by a signal gives -1.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        } else if (Clock::now() > deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            status_ = -1;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return *status_;
}

const char* debian_python() { return "/usr/bin/python3"; }

} // namespace tavin::test
