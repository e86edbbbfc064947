#pragma once
// tavin::xtn::Extension_manager: the process extension manager, reached
// through xtn::Extension_manager_singleton. Option parsing drives it at
// start-up: it loads the extensions, adds their option groups and lets them
// act on the parsed options; it owns the option group "Extension framework"
// ("extensions-path", "print-extensions", "print-extensions-settings").
//
// This manager loads no extension libraries yet: its list of extensions is
// always empty, so the two print options print nothing and end the program
// with exit code 0.
//
// Main thread only.

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/po/parse_result.h"

namespace tavin::xtn {

class Extension_manager {
public:
    Extension_manager() = default;
    Extension_manager(const Extension_manager&) = delete;
    Extension_manager& operator=(const Extension_manager&) = delete;

    // Loads the extensions of the directories named by "extensions-path" in
    // po::variables(); runs after the quiet parsing pass.
    void load_extensions();

    // Adds the option group of every loaded extension that has one.
    void add_program_options_descriptions(boost::program_options::options_description& description);

    // "print-extensions": one line "Capabilities for extension %s: %s" per
    // extension; "print-extensions-settings": "Settings for extension %s: %s"
    // per settings file; either one answers stop with exit code 0 (both may
    // print in one run). Otherwise the extensions act on the options; the
    // first that answers stop ends the walk with its answer.
    po::Parse_result process_program_options(const boost::program_options::variables_map& values);
};

} // namespace tavin::xtn
