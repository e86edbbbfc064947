#pragma once
// A settings file in which every option of a registry is written out,
// commented, with its default and its description, for a user to uncomment
// what to change:
//
//   #v2-log-events=Info
//   #  Minimum severity of the log records published as events.
//   <blank line>
//
// One block per option, in registration order. A switch (an option that
// may be given without a value) shows "true"; an option without a default
// shows "arg".

#include <string>

#include <boost/program_options/option.hpp>
#include <boost/program_options/options_description.hpp>

namespace tavin::po {

// The value text of one option: "true" for a switch, else the option
// library's parameter text ("arg (=default)") with the "arg (=" opening a
// default and the parenthesis closing it removed, so the default's own
// parentheses stay.
std::string settings_value_text(const boost::program_options::option_description& option);

// The template of the whole registry (see above).
std::string settings_template(const boost::program_options::options_description& registry);

} // namespace tavin::po
