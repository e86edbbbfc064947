#include "tavin/xtn/runnable_factory.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK.
Runnable_factory::~Runnable_factory() = default;

} // namespace tavin::xtn
