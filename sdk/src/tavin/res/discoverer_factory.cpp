#include "tavin/res/discoverer_factory.h"

namespace tavin::res {

// Defined here, so that the type information lives in the SDK and casts
// from plug-ins and extensions find it.
Discoverer_factory::~Discoverer_factory() = default;

} // namespace tavin::res
