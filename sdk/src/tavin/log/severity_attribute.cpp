/*
 * Translates between this SDK's severities and the logging library's levels, in both directions.
 * The five severities survive a round trip unchanged; only the library's trace level has no
 * counterpart of its own.
 */
#include "tavin/log/severity_attribute.h"

#include <boost/log/attributes/value_extraction.hpp>

namespace tavin::log {

namespace trivial = boost::log::trivial;

trivial::severity_level library_severity(Severity severity) noexcept {
    switch (severity) {
    case Severity::Debug: return trivial::debug;
    case Severity::Info: return trivial::info;
    case Severity::Warning: return trivial::warning;
    case Severity::Error: return trivial::error;
    case Severity::Fatal: return trivial::fatal;
    }
    // Reached only by a number outside the enumerators; it logs as info instead of failing.
    return trivial::info;
}

std::optional<Severity> severity_of(const boost::log::attribute_value_set& attributes) {
    const auto level = boost::log::extract<trivial::severity_level>(severity_attribute_name, attributes);
    // Extraction finds nothing when the attribute is missing or holds another type.
    if (!level) return std::nullopt;
    switch (*level) {
    case trivial::trace:
    case trivial::debug: return Severity::Debug;
    case trivial::info: return Severity::Info;
    case trivial::warning: return Severity::Warning;
    case trivial::error: return Severity::Error;
    case trivial::fatal: return Severity::Fatal;
    }
    return std::nullopt;
}

std::optional<Severity> severity_of(const boost::log::record_view& record) {
    return severity_of(record.attribute_values());
}

} // namespace tavin::log
