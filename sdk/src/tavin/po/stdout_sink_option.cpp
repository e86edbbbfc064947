/*
 * Adds the option to the shared registry during static initialisation, with no call from
 * elsewhere.
 */
#include "tavin/po/stdout_sink_option.h"

#include <boost/program_options/value_semantic.hpp>

#include "tavin/log/severity.h"
#include "tavin/po/enum_option.h"
#include "tavin/po/options.h"

namespace tavin::po {
namespace {

bool register_option() {
    const Text help = enum_option_description<log::Severity>(
        Text::format("Log to stdout. Specify the minimum severity of messages to log"));
    options().add_options()(stdout_sink_option_name, boost::program_options::value<log::Severity>(), help.c_str());
    return true;
}

// The bool result exists to give this constant an initialiser, which is what runs the
// registration.
const bool registered = register_option();

} // namespace
} // namespace tavin::po
