/*
 * Registers path-list and duration options with Boost.Program_options and reads parsed durations
 * back into their option records. Registration and loading both look an option up by prefix plus
 * name and pick the wrapper type from the rule. So add_option() must run before parsing, and
 * load() after it with the same prefix and rule.
 */
#include "tavin/lyr/msg/system_v2/detail/option_values.h"

#include <boost/date_time/posix_time/posix_time_io.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/po/options.h"
#include "tavin/util/time_duration_validators.h"
#include "tavin/util/valid_wrapper.h"

namespace tavin::lyr::msg::system_v2::detail {

namespace bpo = boost::program_options;

namespace {

using Positive_duration = util::Valid_wrapper<boost::posix_time::time_duration, util::Positive_time_duration_validator>;
using Nonnegative_duration =
    util::Valid_wrapper<boost::posix_time::time_duration, util::Nonnegative_time_duration_validator>;

template <typename Wrapper>
void add_duration(bpo::options_description& group, const po::Option<boost::posix_time::time_duration>& option,
                  const std::string& prefix) {
    auto* semantic = bpo::value<Wrapper>();
    // Without a default, an option the user leaves out has no stored value, which load_duration()
    // takes as nothing to load.
    if (!option.no_default) semantic->default_value(Wrapper(option.value));
    group.add_options()((prefix + option.name).c_str(), semantic, option.description.c_str());
}

template <typename Wrapper>
void load_duration(po::Option<boost::posix_time::time_duration>& option, const std::string& prefix) {
    const auto& values = po::variables();
    const auto found = values.find(prefix + option.name);
    // A missing or empty value leaves option.value and is_set as they were.
    if (found == values.end() || found->second.empty()) return;
    // The cast needs the exact wrapper type used at registration; loading under the other rule
    // throws boost::bad_any_cast.
    option.value = boost::any_cast<Wrapper>(found->second.value()).value;
    option.is_set = true;
}

} // namespace

void add_option(bpo::options_description& group, const po::Option<std::vector<boost::filesystem::path>>& option,
                const std::string& prefix) {
    // multitoken() lets one occurrence take several paths, and composing() joins the paths of
    // several stored sources instead of keeping only the first source's.
    group.add_options()((prefix + option.name).c_str(),
                        bpo::value<std::vector<boost::filesystem::path>>()->multitoken()->composing(),
                        option.description.c_str());
}

void add_option(bpo::options_description& group, const po::Option<boost::posix_time::time_duration>& option,
                const std::string& prefix, Duration_rule rule) {
    if (rule == Duration_rule::nonnegative)
        add_duration<Nonnegative_duration>(group, option, prefix);
    else
        add_duration<Positive_duration>(group, option, prefix);
}

void load(po::Option<boost::posix_time::time_duration>& option, const std::string& prefix, Duration_rule rule) {
    if (rule == Duration_rule::nonnegative)
        load_duration<Nonnegative_duration>(option, prefix);
    else
        load_duration<Positive_duration>(option, prefix);
}

} // namespace tavin::lyr::msg::system_v2::detail
