/*
 * Adds the stdout logging option, whose value is parsed as a Severity and has no default, so it
 * stays absent unless given.
 */
#include "tavin/log/stdout_sink_option.h"

#include <boost/program_options/value_semantic.hpp>

#include "tavin/log/severity.h"
#include "tavin/po/options.h"

namespace tavin::log {
namespace {

bool register_option() {
    const Text help =
        severity_option_description(Text::format("Log to stdout. Specify the minimum severity of messages to log"));
    po::options().add_options()(stdout_sink_option_name, boost::program_options::value<Severity>(), help.c_str());
    return true;
}

// Its initialiser does the registering, during static initialisation.
const bool registered = register_option();

} // namespace
} // namespace tavin::log
