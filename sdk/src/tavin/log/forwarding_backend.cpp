/*
 * Turns each record into plain fields and runs the handler on the logging thread. The thread-local
 * flag is shared by all backends of this type, so while one handler runs, a record its thread
 * sends to another backend is dropped too.
 */
#include "tavin/log/forwarding_backend.h"

#include <string>
#include <utility>

#include <boost/log/attributes/value_extraction.hpp>

#include "tavin/log/severity_attribute.h"

namespace tavin::log {

namespace logging = boost::log;

namespace {

// Whether this thread is inside Forwarding_backend::consume's handler.
thread_local bool forwarding = false;

} // namespace

Forwarding_backend::Forwarding_backend(Handler handler) : handler_(std::move(handler)) {}

void Forwarding_backend::consume(const logging::record_view& record) {
    if (forwarding) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    forwarding = true;
    try {
        Forwarded_record fields;
        if (const auto severity = severity_of(record)) fields.severity = *severity;
        if (const auto multiplicity = logging::extract<std::uint32_t>("Multiplicity", record))
            fields.multiplicity = *multiplicity;
        const auto text = logging::extract<std::string>("Message", record);
        // The view points into the string that the record holds, so a handler that keeps the text
        // must copy it.
        if (text) fields.message = text.get();
        handler_(fields);
    } catch (...) {
        // Logging the failure would come back here; it is counted instead.
        failures_.fetch_add(1, std::memory_order_relaxed);
    }
    forwarding = false;
}

} // namespace tavin::log
