#pragma once
// tavin::tsf::Base_type_safe_parser: describes a base-type message as a data
// description tree (the input tree the transformer kinds compute their
// output from) and lists the stream indices of its data parts.

#include <set>
#include <string>
#include <vector>

#include "tavin/core/base_type_safe.h"
#include "tavin/tsf/data_description_tree.h"

namespace tavin::tsf {

class Base_type_safe_parser {
public:
    virtual ~Base_type_safe_parser();

    // Reads the message under its shared lock; the message must not be null.
    virtual Description_tree parse(const Base_type_safe& message) const = 0;
    // One set of stream index texts per element of the message's Data, in
    // order.
    virtual std::vector<std::set<std::string>> get_stream_indices(const Base_type_safe& message) const = 0;
};

} // namespace tavin::tsf
