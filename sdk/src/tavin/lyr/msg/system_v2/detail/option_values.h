#pragma once
// Do not include directly: used by System_v2_layer and its node set.
//
// The option kinds of the layer's group that the plain typed records do
// not cover: a list of paths (several tokens, no default text) and a
// duration that must be positive, or not negative (validated while the
// options are parsed).

#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/program_options/options_description.hpp>

#include "tavin/po/option.h"

namespace tavin::lyr::msg::system_v2::detail {

void add_option(boost::program_options::options_description& group,
                const po::Option<std::vector<boost::filesystem::path>>& option, const std::string& prefix);

enum class Duration_rule { positive, nonnegative };

void add_option(boost::program_options::options_description& group,
                const po::Option<boost::posix_time::time_duration>& option, const std::string& prefix,
                Duration_rule rule = Duration_rule::positive);

// Loads a duration registered by add_option above, with the same rule.
void load(po::Option<boost::posix_time::time_duration>& option, const std::string& prefix,
          Duration_rule rule = Duration_rule::positive);

} // namespace tavin::lyr::msg::system_v2::detail
