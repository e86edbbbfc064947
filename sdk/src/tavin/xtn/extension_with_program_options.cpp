#include "tavin/xtn/extension_with_program_options.h"

namespace tavin::xtn {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Extension_with_program_options::~Extension_with_program_options() = default;

} // namespace tavin::xtn
