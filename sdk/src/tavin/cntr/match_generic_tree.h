#pragma once
// tavin::cntr::match_generic_tree: whether an offered description tree (what
// a transformer would output) satisfies a requested one (what a consumer
// asks for). Objects match key by key over the requested keys; lists are
// alternatives, tried in requested order first, offered order second; leaves
// are generic values compared by kind (plain texts byte for byte, numbers
// against ranges, sets by a common member).

#include <boost/property_tree/ptree_fwd.hpp>

#include "tavin/cntr/generic_match_record.h"

namespace tavin::cntr {

// Fills the record, which must be fresh. Neither tree is changed.
// Thread-safe for different records. Throws Generic_value_parse_error,
// Generic_matcher_cannot_match and Generic_matcher_sink_must_not_use_wildcard
// at the first leaf that raises them, leaving the record as it was then.
bool match_generic_tree(const boost::property_tree::ptree& offered, const boost::property_tree::ptree& requested,
                        Generic_match_record& record);

} // namespace tavin::cntr
