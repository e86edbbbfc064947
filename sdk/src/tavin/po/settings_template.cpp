/*
 * Turns an options registry into commented settings text. One function lays out a block per option
 * and asks the other for the value to show after the equals sign.
 */
#include "tavin/po/settings_template.h"

#include <regex>

namespace tavin::po {

std::string settings_value_text(const boost::program_options::option_description& option) {
    if (option.semantic()->min_tokens() == 0) return "true";
    const std::string parameter = option.format_parameter();
    // "arg (=<default>)": the default runs to the last parenthesis.
    static const std::regex opening(R"(arg\s*\(=)");
    std::smatch match;
    if (!std::regex_search(parameter, match, opening)) return parameter;
    // For "arg (=Info)" begin is 0, end is 6 and the closing parenthesis is at 10, which leaves
    // "Info".
    const auto begin = static_cast<std::size_t>(match.position(0));
    const auto end = begin + static_cast<std::size_t>(match.length(0));
    const auto closing = parameter.rfind(')');
    // Without a parenthesis after the opening, closing - end would wrap around, so the rest is
    // kept whole.
    if (closing == std::string::npos || closing < end) return parameter.substr(0, begin) + parameter.substr(end);
    return parameter.substr(0, begin) + parameter.substr(end, closing - end) + parameter.substr(closing + 1);
}

std::string settings_template(const boost::program_options::options_description& registry) {
    std::string text;
    for (const auto& option : registry.options()) {
        text += "#" + option->long_name() + "=" + settings_value_text(*option) + "\n";
        text += "#  ";
        for (const char c : option->description()) {
            // Each further line of a description needs its own "#", or the settings parser would
            // read it as an option.
            if (c == '\n')
                text += "\n#  ";
            else
                text += c;
        }
        text += "\n\n";
    }
    return text;
}

} // namespace tavin::po
