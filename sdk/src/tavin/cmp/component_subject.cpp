/*
 * Defines the virtual destructor out of line, with tavin/core/subject.h included.
 */
#include "tavin/cmp/component_subject.h"

#include "tavin/core/subject.h"

namespace tavin::cmp {

Component_subject::~Component_subject() = default;

} // namespace tavin::cmp
