#pragma once
// tavin::ext::bst::asio::Serial_port: a serial device read asynchronously
// on the process thread pool, each chunk handed to the data signal.
//
// The device is opened at construction with the baud rate given, 8 data
// bits, no flow control, no parity and one stop bit. Reading starts with
// `start_reading` (the port's runnable posts it) and goes on, one read of up
// to Buffer::read_size bytes at a time, until `stop_reading`; the next read
// is issued only once the data signal's slots have returned, so the slots
// run one chunk at a time, on a pool thread.
//
// A read that fails (the device went away, the line hung up) is reported
// on standard output and logged at Error; the port then closes the device
// and opens it again once a second, by name, until it succeeds or reading
// is stopped. A stop is never reported as an error. Bytes of a read that
// completes after the stop are dropped.
//
// Destroying the port closes the device; read completions hold the port
// only while they run, so an outstanding read does not keep it alive.
//
// Thread-safe. Writes block the caller up to their deadline; they may run
// beside the reads.

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "tavin/core/signal.h"

namespace tavin::ext::bst::asio {

class Io_service_context;

// The read buffer of a port: Capacity bytes, of which one read fills at
// most Read_size, zeroed at construction when Zeroed::value holds.
template <std::size_t Read_size, std::size_t Capacity, typename Zeroed>
struct Async_serial_buffer {
    static_assert(Read_size > 0 && Read_size <= Capacity);
    static constexpr std::size_t read_size = Read_size;

    Async_serial_buffer() {
        if constexpr (Zeroed::value) bytes.fill(0);
    }

    std::array<std::uint8_t, Capacity> bytes;
};

using Serial_read_buffer = Async_serial_buffer<255, 255, std::integral_constant<bool, true>>;

template <typename Buffer>
class Serial_port : public std::enable_shared_from_this<Serial_port<Buffer>> {
public:
    using Data_signal = Signal<void(const std::uint8_t*, std::size_t)>;

    // Opens the device on the pool's I/O context and applies the line
    // settings. Throws boost::system::system_error "open" when the device
    // cannot be opened, "set_option" at the first setting refused; an empty
    // pool throws Invalid_pointer. Make it with std::make_shared.
    Serial_port(std::shared_ptr<Io_service_context> pool, std::string device, unsigned baud_rate);
    ~Serial_port();
    Serial_port(const Serial_port&) = delete;
    Serial_port& operator=(const Serial_port&) = delete;

    // Clears the stop flag and issues the first read, unless reads (or
    // attempts to reopen) are still going on.
    void start_reading();
    // Sets the stop flag and returns at once; an outstanding read completes
    // later without issuing another.
    void stop_reading() noexcept;

    // The runnable's side (non-blocking): run posts start_reading onto the
    // pool, stop is stop_reading.
    void run();
    void stop() noexcept { stop_reading(); }

    // One write that waits for room on the line at most until the
    // deadline; returns the bytes written (at least one for a non-empty
    // buffer). Throws boost::system::system_error "write_some": with
    // boost::asio::error::timed_out when the device took nothing before the
    // deadline (a peer that stopped reading), otherwise with the error.
    std::size_t write_some(const std::uint8_t* data, std::size_t length,
                           std::chrono::steady_clock::time_point deadline);

    // Emitted with each chunk read, on a pool thread; the bytes are valid
    // during the emission only.
    Data_signal& data_signal() noexcept { return data_signal_; }

    const std::string& device_name() const noexcept { return device_name_; }
    unsigned baud_rate() const noexcept { return baud_rate_; }
    // Whether the device is open now (false while it is being reopened).
    bool is_open() const;
    // Whether a read or an attempt to reopen is outstanding: false once a
    // stop has reached the reading.
    bool reading() const;

    // The pause between attempts to reopen the device (1 s).
    void set_reopen_interval(std::chrono::milliseconds interval) noexcept { reopen_interval_ = interval; }

private:
    // The asio objects and the reading chain; defined in the source.
    struct Device;

    std::atomic<bool> stop_{true};
    Data_signal data_signal_;
    Buffer buffer_;
    std::shared_ptr<Io_service_context> pool_;
    std::unique_ptr<Device> device_;
    const std::string device_name_;
    const unsigned baud_rate_;
    std::atomic<std::chrono::milliseconds> reopen_interval_{std::chrono::seconds(1)};
};

extern template class Serial_port<Serial_read_buffer>;

} // namespace tavin::ext::bst::asio
