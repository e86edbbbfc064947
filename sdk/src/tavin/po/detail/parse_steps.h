#pragma once
// Do not include directly; use "tavin/po/parse.h".
//
// The actions of option parsing that reach beyond the option machinery:
// po::parse binds them to the process singletons; tests bind their own.

#include <cstdint>
#include <functional>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

#include "tavin/core/text.h"
#include "tavin/log/severity.h"
#include "tavin/po/parse_result.h"

namespace tavin::po::detail {

struct Parse_steps {
    std::function<void()> load_extensions;
    std::function<void(boost::program_options::options_description&)> add_extension_options;
    std::function<Parse_result(const boost::program_options::variables_map&)> process_extension_options;
    std::function<void(std::uint32_t)> set_minimum_threads;
    std::function<void(log::Severity)> install_stdout_sink;
};

Parse_result parse(int argc, const char* const argv[], const Text& organisation, const Text& title,
                   const Parse_steps& steps);

} // namespace tavin::po::detail
