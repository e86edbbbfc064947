#pragma once
// Thrown when a key is inserted into an SDK map that already holds it.

#include "tavin/core/exception.h"

namespace tavin::cntr {

class Map_insertion_failure : public Exception {
public:
    Map_insertion_failure() : Exception("tavin::cntr", Text::format("Map insertion failed.")) {}
};

} // namespace tavin::cntr
