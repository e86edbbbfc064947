#pragma once
// tavin::log::pb::Backend: a backend of the logging library that turns each
// record it is given into a LOG_MESSAGE event (one EventBase holding the
// record's text, its severity and, when it stands for several records, its
// multiplicity) and emits it on its signal. The event service connects its
// publish to the signal, so log records reach the connected clients.
//
// Thread-safe and lock-free: the logging core calls `consume` from every
// thread that logs, at the same time. A record that arrives while the same
// thread is already emitting (a slot that logs) is dropped, so a slot never
// re-enters itself. An exception of a slot never reaches the code that
// logged: it is caught and counted.
//
// Include only where the sink is made: this header brings in the logging
// library.

#include <atomic>
#include <cstdint>

#include <boost/log/core/record_view.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>

#include "tavin/core/control_message_safe.h"
#include "tavin/core/signal.h"

namespace tavin::log::pb {

class Backend : public boost::log::sinks::basic_sink_backend<boost::log::sinks::concurrent_feeding> {
public:
    using Event_signal = Signal<void(const Control_message_safe&)>;

    // Makes the event of the record and emits it.
    void consume(const boost::log::record_view& record);

    Event_signal& signal() noexcept { return signal_; }
    // Records whose emission threw.
    std::uint64_t failures() const noexcept { return failures_.load(std::memory_order_relaxed); }
    // Records dropped because their thread was already emitting.
    std::uint64_t dropped() const noexcept { return dropped_.load(std::memory_order_relaxed); }

private:
    Event_signal signal_;
    std::atomic<std::uint64_t> failures_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

// The LOG_MESSAGE event of a record: severity mapped one to one when
// present, multiplicity only when present and not 1.
Control_message_safe make_log_message_event(const boost::log::record_view& record);

} // namespace tavin::log::pb
