#pragma once
// The "Severity" attribute of log records holds the logging library's own
// severity type, so that the library's default output, which prints every
// record while no sink is registered (before the options are parsed, for
// one), labels each by its severity instead of all as "info". Sinks read it
// back as log::Severity here. Only for the few files that use the logging
// library.

#include <optional>

#include <boost/log/attributes/attribute_value_set.hpp>
#include <boost/log/core/record_view.hpp>
#include <boost/log/trivial.hpp>

#include "tavin/log/severity.h"

namespace tavin::log {

inline constexpr const char* severity_attribute_name = "Severity";

// Debug, Info, Warning, Error and Fatal as the library's levels of the same
// names.
boost::log::trivial::severity_level library_severity(Severity severity) noexcept;

// The record's severity; none without the attribute. The library's "trace"
// reads as Debug.
std::optional<Severity> severity_of(const boost::log::attribute_value_set& attributes);
std::optional<Severity> severity_of(const boost::log::record_view& record);

} // namespace tavin::log
