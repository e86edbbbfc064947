#pragma once
// Program options whose value is a table-backed enumeration (po::Enable_option,
// gui::app::Multimedia_framework, ...): the value is read and shown by its
// storage key, and the help text lists the table:
//
//   Enable discoverer service:
//     on: 	On: Enable.
//     off: 	Off: Disable.

#include <string>

#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/core/enum_info.h"
#include "tavin/core/text.h"
#include "tavin/po/enable_option.h"

namespace tavin::po {

// The description and ":", then per value in ascending order a line end,
// two blanks, the storage key, ": ", a tab, the display name, ": " and the
// description. Each step is cut at 999 characters like every formatted text.
template <typename E>
Text enum_option_description(const Text& description) {
    const auto& info = Enum_info<E>::instance();
    Text text = format(Text::format("%s:"), description.text);
    for (const E value : info.values()) {
        text = format(Text::format("%s\n  %s: \t%s: %s"), text.text, info.to_storage_string(value),
                      info.display_name(value).text, info.description(value).text);
    }
    return text;
}

// Adds an option of type E with the default and the table's help text.
template <typename E>
void add_enum_option(boost::program_options::options_description& group, const std::string& name, E default_value,
                     const Text& description) {
    group.add_options()(name.c_str(), boost::program_options::value<E>()->default_value(default_value),
                        enum_option_description<E>(description).c_str());
}

// The help text of an on/off option.
Text enable_option_description(const Text& description);

// Adds an on/off option.
void add_enable_option(boost::program_options::options_description& group, const std::string& name,
                       Enable_option default_value, const Text& description);

} // namespace tavin::po
