/*
 * Specialises option records for bool: add_option declares the switch as a text option, and load
 * turns the stored text into true or false.
 */
#include "tavin/po/option.h"

#include "tavin/log/entry.h"

namespace tavin::po {

template <>
void Option<bool>::load(const std::string& prefix) {
    const std::string full_name = prefix + name;
    const auto& values = variables();
    const auto found = values.find(full_name);
    if (found == values.end() || found->second.empty()) {
        value = false;
        is_set = false;
        return;
    }
    const auto& text = boost::any_cast<const std::string&>(found->second.value());
    if (text.empty() || text == "true") {
        value = true;
    } else if (text == "false") {
        value = false;
    } else {
        log::Entry(log::Severity::Warning)
            .write(format(Text::format("Unsupported value '%s' for program option '%s'."), text, full_name));
        value = false;
    }
    // Follows the value, not mere presence: "--x=false" leaves is_set false, unlike in the general
    // load().
    is_set = value;
}

void add_option(boost::program_options::options_description& group, const Option<bool>& option,
                const std::string& prefix) {
    // implicit_value lets "--x" stand without text. No default is set, so load() finds no value
    // for an absent switch and returns early.
    group.add_options()((prefix + option.name).c_str(),
                        boost::program_options::value<std::string>()->implicit_value(""),
                        option.description.c_str());
}

} // namespace tavin::po
