#pragma once
// po::Option: a typed option record through which a subsystem declares one
// program option and reads its parsed value.
//
//   po::Option<std::string> name{"name", "", Text::format("Display name.")};
//   po::add_option(group, name, "v2-");       // registers "v2-name"
//   ...
//   name.load("v2-");                          // after parsing
//   if (name.is_set) use(name.value);
//
// Bool options are switches stored as text: given without a value, or as
// "true", they are true; "false" is false; any other text logs a Warning
// and counts as false. An absent bool option is false.

#include <string>

#include <boost/any.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>

#include "tavin/core/text.h"
#include "tavin/po/checked_value.h"
#include "tavin/po/options.h"

namespace tavin::po {

template <typename T>
struct Option {
    std::string name;   // without prefix
    T value{};          // the default until load() finds a stored value
    Text description;   // help text
    bool no_default = false;
    bool is_set = false;

    // Looks up prefix + name in po::variables(). Absent: value keeps the
    // default, is_set stays false. Present: the stored value must be of type
    // T exactly (else boost::bad_any_cast); it is copied in, is_set is true.
    void load(const std::string& prefix = "") {
        const auto& values = variables();
        const auto found = values.find(prefix + name);
        if (found == values.end() || found->second.empty()) return;
        value = boost::any_cast<T>(found->second.value());
        is_set = true;
    }
};

template <>
void Option<bool>::load(const std::string& prefix);

// Declares prefix + name in the group: a value of type T (read as
// po::value<T> reads it) with the record's value as default unless
// no_default.
template <typename T>
void add_option(boost::program_options::options_description& group, const Option<T>& option,
                const std::string& prefix = "") {
    auto* semantic = po::value<T>();
    if (!option.no_default) semantic->default_value(option.value);
    group.add_options()((prefix + option.name).c_str(), semantic, option.description.c_str());
}

// A bool option: a switch that takes an optional text ("--x", "--x=false").
void add_option(boost::program_options::options_description& group, const Option<bool>& option,
                const std::string& prefix = "");

} // namespace tavin::po
