#pragma once
// Whether a text would pass as the program's settings file: read with the
// registry as start-up reads the file (options the registry does not know
// are let through, as an extension's may be) and every known option's
// value converted. A client that replaces the settings file learns at once
// what start-up would report as "Error parsing program options".

#include <optional>
#include <string>
#include <string_view>

#include <boost/program_options/options_description.hpp>

namespace tavin::po {

// The option library's text of the first fault, or none for a text that
// reads.
std::optional<std::string> settings_text_error(std::string_view text,
                                               const boost::program_options::options_description& registry);

} // namespace tavin::po
