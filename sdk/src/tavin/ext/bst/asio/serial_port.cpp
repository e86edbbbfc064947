/*
 * Reads a serial device through a self-renewing chain of asynchronous operations and writes to it
 * synchronously on the caller's thread. start_reading issues the first read; on_read emits the
 * bytes and issues the next, while a failed read closes the device and arms a timer whose handler,
 * on_reopen_due, tries to open it again and resumes reading. One mutex guards the device, the
 * timer and the chain flag, and is released before slots run or failures are printed. The stop
 * flag is atomic and checked in the handlers, so a stop takes effect at the next completion.
 * Handlers hold weak references, so a shared_ptr must own the port.
 */
#include "tavin/ext/bst/asio/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <exception>
#include <iostream>
#include <mutex>
#include <string>
#include <utility>

#include <boost/asio/post.hpp>
#include <boost/asio/serial_port.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/date_time/posix_time/posix_time_duration.hpp>

#include "tavin/core/exception.h"
#include "tavin/core/text.h"
#include "tavin/ext/bst/asio/io_service_context.h"
#include "tavin/log/entry.h"
#include "tavin/log/rate_limiter.h"

namespace tavin::ext::bst::asio {

namespace {

using boost::asio::serial_port_base;

// Throws at the first step that fails. By then the port may already be open, so a caller that
// keeps it for another attempt has to close it first.
void open_device(boost::asio::serial_port& port, const std::string& name, unsigned baud_rate) {
    port.open(name);
    port.set_option(serial_port_base::baud_rate(baud_rate));
    port.set_option(serial_port_base::character_size(8));
    port.set_option(serial_port_base::flow_control(serial_port_base::flow_control::none));
    port.set_option(serial_port_base::parity(serial_port_base::parity::none));
    port.set_option(serial_port_base::stop_bits(serial_port_base::stop_bits::one));
}

void write_log(const log::Entry& entry, const std::string& text) noexcept {
    try {
        entry.write(Text(text));
    } catch (...) {
    }
}

// The line stays on standard output, where operators of the serial link
// have always looked for it; the log gets the same text.
void report(log::Entry entry, const std::string& text) noexcept {
    // Each output has its own guard, so a throwing stream does not keep the text from the log. A
    // rate limiter applied to the entry has no say over this line.
    try {
        std::cout << text << std::endl;
    } catch (...) {
    }
    write_log(entry, text);
}

const char* const owner = "tavin::ext::bst::asio::Serial_port: ";

[[noreturn]] void throw_write_error(int error) {
    throw boost::system::system_error(boost::system::error_code(error, boost::system::system_category()), "write_some");
}

// Closes a descriptor of its own when it goes.
struct Descriptor_guard {
    int value;
    ~Descriptor_guard() { ::close(value); }
};

boost::posix_time::time_duration log_interval() { return boost::posix_time::seconds(30); }

} // namespace

// The functions are static and take the port because they need its buffer, signal and stop flag as
// well as the device. Those ending in _locked expect the caller to hold the mutex, which is not
// recursive; on_read and on_reopen_due lock it themselves and must be entered without it.
template <typename Buffer>
struct Serial_port<Buffer>::Device {
    explicit Device(boost::asio::io_context& context) : port(context), timer(context) {}

    std::mutex mutex;  // guards everything below
    boost::asio::serial_port port;
    boost::asio::steady_timer timer;
    // A read or a reopen is outstanding: the chain that start_reading
    // begins and a stop ends.
    bool chain = false;
    // Read and reopen failures keep separate limiters: with the default pause of 1 s a missing
    // device can fail to reopen about 30 times in one 30 s interval, and that must not count
    // against read errors.
    log::Rate_limiter read_failures{log_interval()};
    log::Rate_limiter reopen_failures{log_interval()};

    // Goes on reading, or waits to reopen a closed device. Returns the text
    // of an issue that failed (the device is then closed and waits to be
    // reopened). Holds the mutex.
    static std::string continue_locked(Serial_port& self) {
        Device& device = *self.device_;
        if (!device.port.is_open()) {
            schedule_reopen_locked(self);
            return {};
        }
        try {
            device.port.async_read_some(
                boost::asio::buffer(self.buffer_.bytes.data(), Buffer::read_size),
                [weak = self.weak_from_this()](const boost::system::error_code& error, std::size_t count) {
                    if (const auto port = weak.lock()) on_read(*port, error, count);
                });
            return {};
        } catch (const std::exception& e) {
            // Closed, the device takes the reopen path from here on, and chain stays true because
            // the timer now carries it. The text goes back to the caller, which reports it after
            // unlocking.
            boost::system::error_code ignored;
            device.port.close(ignored);
            schedule_reopen_locked(self);
            return e.what();
        }
    }

    static void schedule_reopen_locked(Serial_port& self) {
        Device& device = *self.device_;
        // The interval is loaded for each wait, so a change made while a wait is pending applies
        // from the following one.
        device.timer.expires_after(self.reopen_interval_.load());
        device.timer.async_wait([weak = self.weak_from_this()](const boost::system::error_code& error) {
            if (error) return;  // cancelled: the port is going
            if (const auto port = weak.lock()) on_reopen_due(*port);
        });
    }

    // Ends the chain when reading was stopped; holds the mutex.
    static bool stopped_locked(Serial_port& self) {
        // Clearing chain under the same mutex that start_reading takes to test it means a restart
        // either finds the old chain still going or begins a new one, so two reads never share the
        // buffer.
        if (!self.stop_.load()) return false;
        self.device_->chain = false;
        return true;
    }

    static void report_issue_failure(const std::string& what) {
        report(log::Entry(log::Severity::Error), "Async_serial_buffer::do_read: " + what);
    }

    static void on_read(Serial_port& self, const boost::system::error_code& error, std::size_t count) {
        Device& device = *self.device_;
        // An aborted read or one that ends after a stop is no device failure: it skips the report
        // and falls through to the stop check below.
        if (error && error != boost::asio::error::operation_aborted && !self.stop_.load()) {
            log::Entry entry(log::Severity::Error);
            {
                std::lock_guard lock(device.mutex);
                device.read_failures.apply(entry);
            }
            const std::string text = "tavin::ext::bst::asio::Async_serial_buffer::read: error with value \"" +
                                     std::to_string(error.value()) + "\" and category \"" +
                                     error.category().name() + "\".";
            report(entry, text);
            // The report ran without the lock, so a stop may have come in meanwhile. Checking
            // again here ends the chain instead of arming a timer for a port that should be idle.
            std::lock_guard lock(device.mutex);
            if (stopped_locked(self)) return;
            boost::system::error_code ignored;
            device.port.close(ignored);
            schedule_reopen_locked(self);
            return;
        }
        if (!error && count > 0 && !self.stop_.load()) {
            try {
                // Emitted without the mutex, so a slot may call write_some, is_open or
                // stop_reading on this port without deadlocking. The buffer stays untouched
                // meanwhile, as the next read is issued only further down.
                self.data_signal_(self.buffer_.bytes.data(), count);
            } catch (...) {
                // Slots' standard exceptions end in the signal's combiner;
                // anything else must not end the reading.
                write_log(log::Entry(log::Severity::Warning),
                          std::string(owner) + "a data slot threw an unknown exception.");
            }
        }
        std::string failure;
        {
            std::lock_guard lock(device.mutex);
            // A read cancelled without a stop: the device was closed.
            if (stopped_locked(self)) return;
            failure = continue_locked(self);
        }
        if (!failure.empty()) report_issue_failure(failure);
    }

    static void on_reopen_due(Serial_port& self) {
        Device& device = *self.device_;
        bool opened = false;
        std::string failure;
        std::string issue_failure;
        log::Entry entry(log::Severity::Warning);
        {
            std::lock_guard lock(device.mutex);
            if (stopped_locked(self)) return;
            try {
                open_device(device.port, self.device_name_, self.baud_rate_);
                opened = true;
            } catch (const std::exception& e) {
                boost::system::error_code ignored;
                // open_device may have failed after the open itself, at a refused setting. Left
                // open, the port would make the next open fail as already open.
                device.port.close(ignored);
                failure = e.what();
                device.reopen_failures.apply(entry);
            }
            if (opened)
                issue_failure = continue_locked(self);
            else
                schedule_reopen_locked(self);
        }
        if (opened)
            write_log(log::Entry(log::Severity::Info), std::string(owner) + self.device_name_ + " reopened.");
        else
            write_log(entry, std::string(owner) + "could not reopen " + self.device_name_ + ": " + failure);
        if (!issue_failure.empty()) report_issue_failure(issue_failure);
    }
};

template <typename Buffer>
Serial_port<Buffer>::Serial_port(std::shared_ptr<Io_service_context> pool, std::string device, unsigned baud_rate)
    : pool_(check_pointer(std::move(pool))),
      device_(std::make_unique<Device>(pool_->io_context())),
      device_name_(std::move(device)),
      baud_rate_(baud_rate) {
    // No read is issued here: weak_from_this() is still empty during construction, so a completion
    // could not find the port.
    open_device(device_->port, device_name_, baud_rate_);
}

template <typename Buffer>
Serial_port<Buffer>::~Serial_port() {
    stop_.store(true);
    std::lock_guard lock(device_->mutex);
    // Pending completions find the port gone and do nothing.
    device_->timer.cancel();
    boost::system::error_code ignored;
    device_->port.close(ignored);
}

template <typename Buffer>
void Serial_port<Buffer>::start_reading() {
    // Cleared before the lock is taken. If a stopped read has not completed yet, its handler then
    // sees the flag down and carries on, which is why returning on an existing chain is enough; if
    // the handler saw the stop first, chain is false and a new read starts.
    stop_.store(false);
    std::string failure;
    {
        std::lock_guard lock(device_->mutex);
        if (device_->chain) return;
        device_->chain = true;
        failure = Device::continue_locked(*this);
    }
    if (!failure.empty()) Device::report_issue_failure(failure);
}

template <typename Buffer>
void Serial_port<Buffer>::stop_reading() noexcept {
    // The outstanding read is not cancelled, so on a silent line reading() stays true until bytes
    // or an error arrive.
    stop_.store(true);
}

template <typename Buffer>
void Serial_port<Buffer>::run() {
    // The queued start holds only a weak reference, so a port destroyed before a pool thread gets
    // to it is not kept alive or started.
    boost::asio::post(pool_->io_context(), [weak = this->weak_from_this()] {
        if (const auto port = weak.lock()) port->start_reading();
    });
}

template <typename Buffer>
std::size_t Serial_port<Buffer>::write_some(const std::uint8_t* data, std::size_t length,
                                            std::chrono::steady_clock::time_point deadline) {
    if (length == 0) return 0;
    // A descriptor of its own: the wait below holds no lock, and a reopen
    // meanwhile must not hand this write another file's number.
    int descriptor = -1;
    {
        std::lock_guard lock(device_->mutex);
        // A device waiting to be reopened fails the write at once; the deadline covers only a full
        // line.
        if (!device_->port.is_open())
            throw boost::system::system_error(boost::asio::error::bad_descriptor, "write_some");
        descriptor = ::fcntl(device_->port.native_handle(), F_DUPFD_CLOEXEC, 0);
    }
    if (descriptor < 0) throw_write_error(errno);
    const Descriptor_guard guard{descriptor};
    // Non-blocking, so a line that takes nothing cannot hold the caller
    // past the deadline (the reads are non-blocking already).
    if (const int flags = ::fcntl(descriptor, F_GETFL); flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        throw_write_error(errno);
    for (;;) {
        // Tried before the deadline is looked at, so even a deadline already past gets one
        // attempt. The count may be less than length, and sending the rest is up to the caller.
        const ssize_t written = ::write(descriptor, data, length);
        if (written > 0) return static_cast<std::size_t>(written);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno != EAGAIN && errno != EWOULDBLOCK) throw_write_error(errno);
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            throw boost::system::system_error(boost::asio::error::timed_out, "write_some");
        pollfd room{descriptor, POLLOUT, 0};
        // Rounded up, so 0.4 ms left waits 1 ms instead of polling with 0 in a busy loop. The cap
        // keeps the value within int: with 90 s left, poll waits at most 60 s, then the loop tries
        // the write again and waits for the remainder.
        const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        if (::poll(&room, 1, static_cast<int>(std::min<long long>(milliseconds, 60000))) < 0 && errno != EINTR)
            throw_write_error(errno);
    }
}

template <typename Buffer>
bool Serial_port<Buffer>::is_open() const {
    std::lock_guard lock(device_->mutex);
    return device_->port.is_open();
}

template <typename Buffer>
bool Serial_port<Buffer>::reading() const {
    std::lock_guard lock(device_->mutex);
    return device_->chain;
}

// The template's bodies live in this source and the header declares this instantiation extern, so
// a port with another buffer type needs its own line here to link.
template class Serial_port<Serial_read_buffer>;

} // namespace tavin::ext::bst::asio
