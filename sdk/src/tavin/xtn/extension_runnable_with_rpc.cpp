#include "tavin/xtn/extension_runnable_with_rpc.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Extension_runnable_with_rpc::~Extension_runnable_with_rpc() = default;

} // namespace tavin::xtn
