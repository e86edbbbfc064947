#pragma once
// tavin::tsf::Transformer_factory_entry: one kind of data transformer that
// an extension offers, as its transformer factory appends it to the
// process-wide list of transformer kinds.
//
// Description trees are property trees. The functions are the
// extension's code: an entry must be released while the extension's
// library is loaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

namespace tavin::tsf {

class Transformer;

struct Transformer_factory_entry {
    // The name of the kind, used in the logs of the transformer choice.
    std::string name;
    // The description tree of the data this kind would make from input
    // described by the argument.
    std::function<boost::property_tree::ptree(const boost::property_tree::ptree&)> output_tree;
    // A new transformer, not yet initialised; called with `name`.
    std::function<std::shared_ptr<Transformer>(const std::string&)> create;
};

using Transformer_factory_entries = std::vector<Transformer_factory_entry>;

} // namespace tavin::tsf
