/*
 * Converts between a property tree and a flat list of dotted paths with their texts, walking the
 * tree depth first.
 */
#include "support/tree_leaves.h"

namespace tavin::test {
namespace {

void collect(const boost::property_tree::ptree& node, const std::string& path, Leaves& out) {
    if (node.empty()) {
        out.emplace_back(path, node.data());
        return;
    }
    for (const auto& [key, child] : node) collect(child, path.empty() ? key : path + "." + key, out);
}

} // namespace

boost::property_tree::ptree make_tree(const Leaves& leaves) {
    boost::property_tree::ptree tree;
    for (const auto& [path, text] : leaves) tree.put(boost::property_tree::ptree::path_type(path, '.'), text);
    return tree;
}

Leaves leaves_of(const boost::property_tree::ptree& tree) {
    Leaves out;
    // Without this check collect would take the empty root for a leaf and list an empty path.
    if (tree.empty() && tree.data().empty()) return out;
    collect(tree, "", out);
    return out;
}

} // namespace tavin::test
