#pragma once
// Exceptions of the SDK's container utilities.

#include "tavin/core/exception.h"

namespace tavin::cntr {

// Thrown when a key is inserted into an SDK map that already holds it; the
// map is left as it was.
class Map_insertion_failure : public Exception {
public:
    Map_insertion_failure() : Exception("tavin::cntr", Text::format("Map insertion failed.")) {}
};

} // namespace tavin::cntr
