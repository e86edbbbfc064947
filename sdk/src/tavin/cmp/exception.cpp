/*
 * Holds the throw for an empty choice list in one out-of-line function.
 */
#include "tavin/cmp/exception.h"

namespace tavin::cmp {

void throw_bad_property_value_list() { throw Bad_property_value_list(); }

} // namespace tavin::cmp
