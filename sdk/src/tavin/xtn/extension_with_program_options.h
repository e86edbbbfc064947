#pragma once
// tavin::xtn::Extension_with_program_options: the interface behind the
// capability "program_options". The host adds the extension's option group
// to the help and the full parsing pass, then hands it the parsed values.
// Main thread only. An exception out of either ends the program as a
// parse error.

#include <cstdint>
#include <optional>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/variables_map.hpp>

namespace tavin::xtn {

class Extension_with_program_options {
public:
    virtual ~Extension_with_program_options();

    virtual boost::program_options::options_description get_options_description() = 0;
    // A value ends the program with that exit code; no further extension
    // is asked.
    virtual std::optional<std::int32_t> apply_program_options(const boost::program_options::variables_map& values) = 0;
};

} // namespace tavin::xtn
