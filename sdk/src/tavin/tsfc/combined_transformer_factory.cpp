/*
 * Keeps the abstract factory's virtual destructor defined in one place.
 */
#include "tavin/tsfc/combined_transformer_factory.h"

namespace tavin::tsfc {

Combined_transformer_factory::~Combined_transformer_factory() = default;

} // namespace tavin::tsfc
