#pragma once
// tavin::log::Logger: the process logger. Every record carries the
// attributes "Severity" and "Multiplicity"; the logging core adds "LineID",
// "TimeStamp", "ProcessID" and "ThreadID", and sinks decide what is printed.
// Until a sink is registered, the logging library's default output prints
// every record.
//
// Value types, for sinks that extract them: "Severity" the logging
// library's trivial severity level (read it with log::severity_of, from
// "tavin/log/severity_attribute.h"),
// "Multiplicity" std::uint32_t, "LineID" unsigned int (from 1),
// "TimeStamp" boost::posix_time::ptime (local time), "ThreadID"
// std::uint32_t (the kernel thread id), "Message" std::string.
//
// Call sites log through log::Entry, not through this class directly. The
// logging library stays inside logger.cpp.

#include <cstdint>
#include <iosfwd>
#include <memory>

#include "tavin/core/text.h"
#include "tavin/log/severity.h"

namespace tavin::log {

class Logger {
public:
    Logger();
    ~Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // Writes one record; serialised through the logger's mutex, since the
    // severity and multiplicity live in the logger's shared attributes. A
    // record written by a sink while it takes a record (same thread) is
    // dropped: it could only deadlock or recurse.
    void log(Severity severity, std::uint32_t multiplicity, const Text& text);

    // Puts fresh values, made by this code, into the two mutable
    // attributes (severity Info, multiplicity 1). Called before a plug-in
    // library is unloaded, so that no attribute value made by the plug-in's
    // code outlives that code.
    void reset_attributes();

    // The process logger: the living one, or a new one when nobody holds it.
    static std::shared_ptr<Logger> instance();
    // The living process logger, or empty; never creates one.
    static std::shared_ptr<Logger> peek();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs the standard-output sink writing to the stream the records at or
// above the minimum severity, one line each:
// "[line] [time] [0xthread] [severity] [multiplicityx] text".
// At most one exists: while it lives, a second call returns it unchanged
// (with its first minimum severity). The logging core keeps it alive, so the
// stream must outlive the process's logging.
std::shared_ptr<void> add_stdout_sink(std::ostream& out, Severity minimum);

} // namespace tavin::log
