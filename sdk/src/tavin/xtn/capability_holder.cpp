#include "tavin/xtn/capability_holder.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Capability_holder::~Capability_holder() = default;

} // namespace tavin::xtn
