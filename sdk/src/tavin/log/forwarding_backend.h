#pragma once
// tavin::log::Forwarding_backend: a backend of the logging library that
// hands each record it is given, as plain fields (Forwarded_record), to the
// function it was made with. This is how a higher layer turns log records
// into messages of its own (the events service's LOG_MESSAGE events)
// without the logging layer knowing their form.
//
// Thread-safe and lock-free: the logging core calls `consume` from every
// thread that logs, at the same time, and the function runs on that thread.
// A record that arrives while the same thread is already inside the
// function (a function that logs) is dropped, so the function never
// re-enters itself. An exception of the function never reaches the code
// that logged: it is caught and counted.
//
// Include only where the sink is made: this header brings in the logging
// library.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <boost/log/core/record_view.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>

#include "tavin/log/severity.h"

namespace tavin::log {

// What a record says, borrowed from it for the duration of the call.
struct Forwarded_record {
    // Absent when the record carries no severity.
    std::optional<Severity> severity;
    // How many records it stands for; 1 when the record does not say.
    std::uint32_t multiplicity = 1;
    // The text; empty when the record has none.
    std::string_view message;
};

class Forwarding_backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::concurrent_feeding> {
public:
    using Handler = std::function<void(const Forwarded_record&)>;

    // Takes the function every record is handed to.
    explicit Forwarding_backend(Handler handler);

    // Reads the record's fields and hands them on.
    void consume(const boost::log::record_view& record);

    // Records whose function threw.
    std::uint64_t failures() const noexcept { return failures_.load(std::memory_order_relaxed); }
    // Records dropped because their thread was already inside the function.
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    const Handler handler_;
    std::atomic<std::uint64_t> failures_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

} // namespace tavin::log
