/*
 * Lets one thread poll two descriptors: a signalfd that becomes readable on a termination signal
 * and an eventfd the destructor writes to. Whichever is ready ends the thread, so the destructor
 * can join it without a signal ever arriving.
 */
#include "termination_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <system_error>

#include "tavin/log/entry.h"

namespace tavin::app::qel {

namespace {

int checked(int descriptor, const char* what) {
    if (descriptor < 0) throw std::system_error(errno, std::generic_category(), what);
    return descriptor;
}

} // namespace

Termination_watch::Termination_watch(const Termination_signals& signals, std::function<void()> on_signal)
    : on_signal_(std::move(on_signal)),
      signal_fd_(checked(signalfd(-1, &signals.signals(), SFD_CLOEXEC), "signalfd")),
      stop_fd_(-1) {
    // A throwing constructor gets no destructor call, so the descriptors are closed here; -1 marks
    // an eventfd that was never made.
    try {
        stop_fd_ = checked(eventfd(0, EFD_CLOEXEC), "eventfd");
        thread_ = std::thread([this] { watch(); });
    } catch (...) {
        if (stop_fd_ >= 0) close(stop_fd_);
        close(signal_fd_);
        throw;
    }
}

Termination_watch::~Termination_watch() {
    const std::uint64_t one = 1;
    // An eventfd write of 8 bytes cannot fall short.
    [[maybe_unused]] const auto written = write(stop_fd_, &one, sizeof one);
    // The join precedes the closes, so the thread never polls a closed descriptor.
    thread_.join();
    close(stop_fd_);
    close(signal_fd_);
}

void Termination_watch::watch() {
    pollfd descriptors[2] = {{signal_fd_, POLLIN, 0}, {stop_fd_, POLLIN, 0}};
    for (;;) {
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            log::Entry(log::Severity::Error).write(Text("Waiting for termination signals failed."));
            return;
        }
        // Stop is tested first: with both ready, the callback is not called.
        if (descriptors[1].revents != 0) return;
        if (descriptors[0].revents != 0) {
            signalfd_siginfo info{};
            if (read(signal_fd_, &info, sizeof info) != sizeof info) continue;
            // An exception leaving a thread's function would terminate the process, so it is
            // logged.
            try {
                on_signal_();
            } catch (const std::exception& e) {
                log::write_exception(log::Entry(log::Severity::Warning), e);
            }
            return;
        }
    }
}

} // namespace tavin::app::qel
