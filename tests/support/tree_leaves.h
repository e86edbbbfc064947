#pragma once
// Description trees as lists of (path, text) pairs, for tests that build a
// tree in a few lines and compare one leaf by leaf, in order.

#include <string>
#include <utility>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace tavin::test {

using Leaves = std::vector<std::pair<std::string, std::string>>;

// A tree with each text put at its "."-joined path, in the given order.
boost::property_tree::ptree make_tree(const Leaves& leaves);

// Every leaf of the tree with its "."-joined path, depth first in tree
// order; an empty tree gives none, a root leaf with text one pair with an
// empty path.
Leaves leaves_of(const boost::property_tree::ptree& tree);

} // namespace tavin::test
