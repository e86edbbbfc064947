#include "tavin/tsf/transformer_factory.h"

namespace tavin::tsf {

// Defined here, so that the type information lives in the SDK and casts
// from extension libraries find it.
Transformer_factory::~Transformer_factory() = default;

} // namespace tavin::tsf
