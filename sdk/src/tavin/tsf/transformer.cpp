/*
 * Gives the abstract transformer's virtual destructor its single out-of-line definition.
 */
#include "tavin/tsf/transformer.h"

namespace tavin::tsf {

Transformer::~Transformer() = default;

} // namespace tavin::tsf
