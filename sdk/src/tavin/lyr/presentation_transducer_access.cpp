/*
 * Gives the interface's virtual destructor its one out-of-line definition.
 */
#include "tavin/lyr/presentation_transducer_access.h"

namespace tavin::lyr {

Presentation_transducer_access::~Presentation_transducer_access() = default;

} // namespace tavin::lyr
