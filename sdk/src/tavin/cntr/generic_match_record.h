#pragma once
// tavin::cntr::Generic_match_record: what one match_generic_tree call found,
// for both trees: the working paths, the paths of every object and list that
// matched (inner ones first, the root last as an empty path), and the leaves
// that took part, put at their paths, once as they are and once with every
// numeric path component replaced by "0". The transformer made after a
// successful match configures itself from it.
//
// Filled by one call; one record per match attempt. Not locked.

#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace tavin::cntr {

struct Generic_match_record {
    using Path = std::vector<std::string>;

    Path offered_path;
    std::vector<Path> offered_matched_paths;
    boost::property_tree::ptree offered_tree;
    boost::property_tree::ptree offered_tree_zeroed;
    Path requested_path;
    std::vector<Path> requested_matched_paths;
    boost::property_tree::ptree requested_tree;
    boost::property_tree::ptree requested_tree_zeroed;
};

} // namespace tavin::cntr
