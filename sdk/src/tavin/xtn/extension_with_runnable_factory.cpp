#include "tavin/xtn/extension_with_runnable_factory.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Extension_with_runnable_factory::~Extension_with_runnable_factory() = default;

} // namespace tavin::xtn
