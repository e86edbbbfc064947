#include "tavin/res/discoverer.h"

namespace tavin::res {

// Defined here, so that the type information lives in the SDK.
Discoverer::~Discoverer() = default;

} // namespace tavin::res
