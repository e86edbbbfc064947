/*
 * Defines the interface's destructor once, for implementations deleted through the base.
 */
#include "tavin/tsfc/combined_transformer.h"

namespace tavin::tsfc {

Combined_transformer::~Combined_transformer() = default;

} // namespace tavin::tsfc
