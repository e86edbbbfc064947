/*
 * Builds a control message with a single event from each log record and emits it on the signal, on
 * the thread that logs. The emitting flag belongs to the thread and not to one backend, so a slot
 * that logs cannot start a second emission through another backend of this type either.
 */
#include "tavin/log/pb/backend.h"

#include <exception>
#include <string>

#include <boost/log/attributes/value_extraction.hpp>

#include "tavin/log/severity.h"
#include "tavin/pb/controlmessages/v1/ControlMessages.pb.h"
#include "tavin/pb/controlmessages/v1/Events.pb.h"

namespace tavin::log::pb {

namespace logging = boost::log;
namespace pbc = tavin::pb::controlmessages::v1;

namespace {

// Whether this thread is inside Backend::consume's emission.
thread_local bool emitting = false;

pbc::events::LogMessageEventMessage::Severity to_protocol(Severity severity) {
    switch (severity) {
    case Severity::Debug: return pbc::events::LogMessageEventMessage::SEV_DEBUG;
    case Severity::Info: return pbc::events::LogMessageEventMessage::SEV_INFO;
    case Severity::Warning: return pbc::events::LogMessageEventMessage::SEV_WARNING;
    case Severity::Error: return pbc::events::LogMessageEventMessage::SEV_ERROR;
    case Severity::Fatal: return pbc::events::LogMessageEventMessage::SEV_FATAL;
    }
    // Reached only by a value outside the enumerators, which is sent as Info.
    return pbc::events::LogMessageEventMessage::SEV_INFO;
}

} // namespace

Control_message_safe make_log_message_event(const logging::record_view& record) {
    auto message = std::make_shared<pbc::MessageBase>();
    auto* event = message->add_events();
    event->set_type(pbc::events::LOG_MESSAGE);
    auto* log_message = event->mutable_logmessageevent();
    const auto text = logging::extract<std::string>("Message", record);
    // The message field is set even when the record has no text, then to an empty string.
    log_message->set_message(text ? *text : std::string());
    if (const auto severity = logging::extract<Severity>("Severity", record))
        log_message->set_severity(to_protocol(*severity));
    // A multiplicity of 1 is left unset, so the field's presence tells the reader that lines were
    // folded.
    if (const auto multiplicity = logging::extract<std::uint32_t>("Multiplicity", record);
        multiplicity && *multiplicity != 1)
        log_message->set_multiplicity(*multiplicity);
    return std::make_shared<Control_message_holder>(std::move(message));
}

void Backend::consume(const logging::record_view& record) {
    if (emitting) {
        dropped_.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    emitting = true;
    try {
        // Building the event is inside the try block as well, so a failure there counts in
        // failures_ like one thrown by a slot.
        signal_(make_log_message_event(record));
    } catch (...) {
        // Logging the failure would come back here; it is counted instead.
        failures_.fetch_add(1, std::memory_order_relaxed);
    }
    emitting = false;
}

} // namespace tavin::log::pb
