#pragma once
// Per-class settings in a settings tree (read from a JSON settings file by
// its owners): the settings of one class live under "class.<fully
// qualified class name>", for example
// "class.tavin::lyr::prs::Data_receiver_output_pipe".

#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

namespace tavin::util {

// "class"
const std::string& settings_class_key();

// Logs at Warning "Settings for '%s' available but not used." when the tree
// has a child at the path (components separated by "."). Classes that take
// no settings call it with their own path. Only reads the tree.
void warn_unused_settings(const boost::property_tree::ptree& settings, const std::string& path);

} // namespace tavin::util
