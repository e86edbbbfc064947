// The one translation unit that uses the logging library.
#include "tavin/log/logger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include <boost/core/null_deleter.hpp>
#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/smart_ptr/weak_ptr.hpp>
#include <boost/smart_ptr/make_shared_object.hpp>
#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/format.hpp>
#include <boost/log/attributes/clock.hpp>
#include <boost/log/attributes/counter.hpp>
#include <boost/log/attributes/current_process_id.hpp>
#include <boost/log/attributes/function.hpp>
#include <boost/log/attributes/mutable_constant.hpp>
#include <boost/log/attributes/value_extraction.hpp>
#include <boost/log/core.hpp>
#include <boost/log/sinks/sync_frontend.hpp>
#include <boost/log/sinks/text_ostream_backend.hpp>
#include <boost/log/sources/logger.hpp>
#include <boost/log/sources/record_ostream.hpp>
#include <boost/log/utility/formatting_ostream.hpp>

#include "tavin/core/singleton_slot.h"
#include "tavin/log/severity_attribute.h"

namespace tavin::log {

namespace logging = boost::log;

namespace {

using Stdout_sink = logging::sinks::synchronous_sink<logging::sinks::text_ostream_backend>;

// constinit rules out dynamic initialisation, so a static initialiser elsewhere can log before
// those of this file have run.
constinit Singleton_slot<Logger> instance_slot;

// The standard-output sink; the core holds it, this only watches it.
std::mutex stdout_sink_mutex;
boost::weak_ptr<Stdout_sink> stdout_sink_reference;

// Runs for each record on the thread that logs, because it is registered as a function attribute;
// a constant would keep the id of the thread that made the logger.
std::uint32_t kernel_thread_id() { return static_cast<std::uint32_t>(::syscall(SYS_gettid)); }

void add_global_attributes(logging::core& core) {
    // Adding an attribute that is already there changes nothing, so a later
    // logger keeps the record counter running.
    core.add_global_attribute("LineID", logging::attributes::counter<unsigned int>(1, 1));
    core.add_global_attribute("TimeStamp", logging::attributes::local_clock());
    core.add_global_attribute("ProcessID", logging::attributes::current_process_id());
    core.add_global_attribute("ThreadID", logging::attributes::make_function(&kernel_thread_id));
}

// Formats local time down to microseconds with fixed widths, so the lines align.
std::string format_time(const boost::posix_time::ptime& time) {
    // Infinities and not-a-date-time have no calendar fields to read, so the library's own stream
    // output prints them.
    if (time.is_special()) {
        std::ostringstream out;
        out << time;
        return out.str();
    }
    const auto date = time.date();
    const auto day_time = time.time_of_day();
    char text[64];
    // The fraction is scaled from clock ticks to microseconds: at 1000000 ticks per second, 12345
    // ticks print as .012345, and at a thousand times that resolution 12345000 ticks print the
    // same.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%06d", static_cast<int>(date.year()),
                  static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(day_time.hours()),
                  static_cast<int>(day_time.minutes()), static_cast<int>(day_time.seconds()),
                  static_cast<int>(day_time.fractional_seconds() * 1000000 /
                                   boost::posix_time::time_duration::ticks_per_second()));
    return text;
}

// An absent value becomes empty text, so its field prints as empty brackets instead of failing the
// line.
template <typename T>
std::string text_of(const logging::value_ref<T>& value) {
    if (!value) return std::string();
    std::ostringstream out;
    out << *value;
    return out.str();
}

std::string severity_text(const std::optional<Severity>& severity) {
    if (!severity) return std::string();
    std::ostringstream out;
    out << *severity;
    return out.str();
}

// Every field is turned into text first, so a record from another source that lacks some
// attributes still gives a full line. Thread 4660 prints as 0x00001234 and multiplicity 3 as [3x].
void format_record(const logging::record_view& record, logging::formatting_ostream& out) {
    const auto time = logging::extract<boost::posix_time::ptime>("TimeStamp", record);
    const auto thread = logging::extract<std::uint32_t>("ThreadID", record);
    char thread_text[16] = "";
    if (thread) std::snprintf(thread_text, sizeof thread_text, "0x%08x", static_cast<unsigned int>(*thread));
    // The message is an argument of the format and not part of it, so percent signs in it print as
    // they are.
    boost::format line("[%1%] [%2%] [%3%] [%4%] [%5%x] %6%");
    line % text_of(logging::extract<unsigned int>("LineID", record)) % (time ? format_time(*time) : std::string())
        % thread_text % severity_text(severity_of(record))
        % text_of(logging::extract<std::uint32_t>("Multiplicity", record))
        % text_of(logging::extract<std::string>("Message", record));
    out << line.str();
}

} // namespace

// The two mutable constants share their state with the copies added to the source, so setting one
// here changes what the next record carries. They have no lock of their own, hence the mutex.
struct Logger::Impl {
    boost::shared_ptr<logging::core> core = logging::core::get();
    logging::sources::logger source;
    std::mutex mutex;
    logging::attributes::mutable_constant<logging::trivial::severity_level> severity{logging::trivial::info};
    logging::attributes::mutable_constant<std::uint32_t> multiplicity{1u};
};

Logger::Logger() : impl_(std::make_unique<Impl>()) {
    add_global_attributes(*impl_->core);
    impl_->source.add_attribute(severity_attribute_name, impl_->severity);
    impl_->source.add_attribute("Multiplicity", impl_->multiplicity);
}

Logger::~Logger() = default;

void Logger::log(Severity severity, std::uint32_t multiplicity, const Text& text) {
    // A sink that logs while it takes a record would wait for the lock this
    // thread holds; such a record is dropped instead.
    thread_local bool pushing = false;
    if (pushing) return;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Both values must be set before open_record, which collects the attribute values; set later,
    // they would label the next record.
    impl_->severity.set(library_severity(severity));
    impl_->multiplicity.set(multiplicity);
    if (!impl_->core->get_logging_enabled()) return;
    logging::record record = impl_->source.open_record();
    // The record is empty when no sink's filter accepts it, and then the text is never formatted.
    if (!record) return;
    {
        // The scope ends the stream before the record is moved away, and the flush puts all
        // buffered text into the record first.
        logging::record_ostream stream(record);
        stream << text.text;
        stream.flush();
    }
    // The flag covers only the push and is cleared on an exception too; left set, it would silence
    // this thread for good.
    pushing = true;
    try {
        impl_->source.push_record(std::move(record));
    } catch (...) {
        pushing = false;
        throw;
    }
    pushing = false;
}

// Takes the same mutex as log(), so the values cannot change between the setting and the opening
// of a record in progress.
void Logger::reset_attributes() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->severity.set(logging::trivial::info);
    impl_->multiplicity.set(1u);
}

// The factory runs only when no logger lives. The returned pointer keeps the logger alive while
// the caller uses it.
std::shared_ptr<Logger> Logger::instance() {
    return instance_slot.instance([] { return std::make_shared<Logger>(); });
}

std::shared_ptr<Logger> Logger::peek() { return instance_slot.peek(); }

std::shared_ptr<void> add_stdout_sink(std::ostream& out, Severity minimum) {
    // Held through the look-up and the creation, so two callers at once cannot both add a sink.
    std::lock_guard<std::mutex> lock(stdout_sink_mutex);
    boost::shared_ptr<Stdout_sink> sink = stdout_sink_reference.lock();
    if (!sink) {
        auto backend = boost::make_shared<logging::sinks::text_ostream_backend>();
        // The null deleter leaves the stream with the caller; the backend never deletes it.
        backend->add_stream(boost::shared_ptr<std::ostream>(&out, boost::null_deleter()));
        backend->auto_flush(true);
        sink = boost::make_shared<Stdout_sink>(backend);
        sink->set_formatter(&format_record);
        // A record without a severity is refused. With a minimum of Warning (2), Error (3) passes
        // and Info (1) does not.
        sink->set_filter([minimum](const logging::attribute_value_set& attributes) {
            const auto severity = severity_of(attributes);
            return severity && *severity >= minimum;
        });
        // Added only after the formatter and filter are set, since other threads may log through
        // the core from this moment.
        logging::core::get()->add_sink(sink);
        stdout_sink_reference = sink;
    }
    // Shares ownership with the core's reference through a copy held by the
    // deleter, without exposing the library's sink type.
    return std::shared_ptr<void>(sink.get(), [sink](void*) {});
}

} // namespace tavin::log
