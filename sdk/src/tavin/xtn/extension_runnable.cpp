#include "tavin/xtn/extension_runnable.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Extension_runnable::~Extension_runnable() = default;

} // namespace tavin::xtn
