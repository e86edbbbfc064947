/*
 * Registers a sink with the Boost.Log core for the lifetime of the capture and stores the severity
 * and text of each record it receives. Logging threads append through the backend while the test
 * reads copies, and one mutex in the backend guards the list between them.
 */
#include "support/log_capture.h"

#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/basic_sink_backend.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/make_shared.hpp>

#include "tavin/log/severity_attribute.h"

namespace tavin::test {

namespace logging = boost::log;

namespace {

class Collecting_backend : public logging::sinks::basic_sink_backend<logging::sinks::synchronized_feeding> {
public:
    // The sink frontend already serialises calls to this method; the mutex is for readers, which
    // bypass the frontend.
    void consume(const logging::record_view& record) {
        const auto severity = log::severity_of(record);
        const auto text = logging::extract<std::string>("Message", record);
        // A record without a severity is dropped, while one without a message is kept with an
        // empty text.
        if (!severity) return;
        std::lock_guard lock(mutex);
        records.push_back({*severity, text ? *text : std::string()});
    }

    mutable std::mutex mutex;
    std::vector<Log_capture::Record> records;
};

using Collecting_sink = logging::sinks::synchronous_sink<Collecting_backend>;

} // namespace

struct Log_capture::Impl {
    boost::shared_ptr<Collecting_backend> backend = boost::make_shared<Collecting_backend>();
    // Declared after backend because its initialiser uses it.
    boost::shared_ptr<Collecting_sink> sink = boost::make_shared<Collecting_sink>(backend);
};

Log_capture::Log_capture() : impl_(std::make_unique<Impl>()) { logging::core::get()->add_sink(impl_->sink); }

Log_capture::~Log_capture() {
    // Removed from the core first, so that no new records are routed here during the flush.
    logging::core::get()->remove_sink(impl_->sink);
    impl_->sink->flush();
}

std::vector<Log_capture::Record> Log_capture::records() const {
    std::lock_guard lock(impl_->backend->mutex);
    // The copy is made before the lock is released, so callers can walk it while logging goes on.
    return impl_->backend->records;
}

std::vector<std::string> Log_capture::texts() const {
    std::vector<std::string> result;
    for (const auto& record : records()) result.push_back(record.text);
    return result;
}

// Both must match exactly; a text that is only part of a message does not count.
bool logged(const Log_capture& capture, log::Severity severity, const std::string& text) {
    for (const auto& record : capture.records())
        if (record.severity == severity && record.text == text) return true;
    return false;
}

} // namespace tavin::test
