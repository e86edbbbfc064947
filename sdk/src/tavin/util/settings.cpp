/*
 * Holds the root key of per-class settings and the warning for settings left unused.
 */
#include "tavin/util/settings.h"

#include <boost/property_tree/ptree.hpp>

#include "tavin/log/entry.h"

namespace tavin::util {

const std::string& settings_class_key() {
    static const std::string key = "class";
    return key;
}

void warn_unused_settings(const boost::property_tree::ptree& settings, const std::string& path) {
    // Only the dot separates components, so "class.a::B" is looked up as "class", then "a::B".
    if (!settings.get_child_optional(boost::property_tree::ptree::path_type(path, '.'))) return;
    log::Entry(log::Severity::Warning).write(format(Text::format("Settings for '%s' available but not used."), path));
}

} // namespace tavin::util
