#pragma once
// Path-valued program options take their whole token as the path. The
// path's own input operator reads a quoted word, so without this a path
// with a blank in it ("--config '/home/a b/x.ini'") would be refused.
// Every translation unit that declares options of type
// boost::filesystem::path (or a vector of them) must see this overload, or
// the conversions of the option template would differ between translation
// units; "tavin/po/options.h" includes it for that reason.

#include <string>
#include <vector>

#include <boost/any.hpp>
#include <boost/filesystem/path.hpp>
#include <boost/program_options/value_semantic.hpp>

namespace boost::filesystem {

inline void validate(boost::any& value, const std::vector<std::string>& tokens, path*, int) {
    boost::program_options::validators::check_first_occurrence(value);
    value = boost::any(path(boost::program_options::validators::get_single_string(tokens)));
}

} // namespace boost::filesystem
