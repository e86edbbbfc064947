/*
 * Opens a pseudo-terminal pair, switches both ends to raw mode and moves bytes over the master
 * descriptor. Both read loops poll before each read, so a silent line cannot hold them past their
 * time limits. hang_up closes the descriptors and marks them -1, so the destructor's own call does
 * nothing after a test has hung up.
 */
#include "support/pty_pair.h"

#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace tavin::test {

namespace {

void make_raw(int fd) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) return;
    ::cfmakeraw(&settings);
    ::tcsetattr(fd, TCSANOW, &settings);
}

} // namespace

Pty_pair::Pty_pair() {
    char name[128] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    device_ = name;
    make_raw(master_);
    make_raw(slave_);
}

Pty_pair::~Pty_pair() { hang_up(); }

void Pty_pair::write(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("pty write: ") + std::strerror(errno));
        }
        // The line may take only part of the bytes: if 4095 of 5000 went through, the next round
        // starts at offset 4095.
        done += static_cast<std::size_t>(n);
    }
}

std::string Pty_pair::read(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::string bytes;
    char buffer[4096];
    while (bytes.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd descriptor{master_, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the head of the loop, where the deadline
        // decides.
        if (::poll(&descriptor, 1, static_cast<int>(left.count())) <= 0) continue;
        // Asks for no more than is still missing, so bytes beyond `count` stay in the line for a
        // later read: with 5000 wanted and 4096 here, at most 904 are asked for.
        const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

std::string Pty_pair::read_until_quiet(std::chrono::milliseconds quiet) {
    std::string bytes;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd descriptor{master_, POLLIN, 0};
        if (::poll(&descriptor, 1, static_cast<int>(quiet.count())) <= 0) break;
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

void Pty_pair::hang_up() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = slave_ = -1;
}

} // namespace tavin::test
