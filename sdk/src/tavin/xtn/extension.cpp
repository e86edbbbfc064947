/*
 * Defines the extension destructor out of line, anchoring its type information here.
 */
#include "tavin/xtn/extension.h"

namespace tavin::xtn {

Extension::~Extension() = default;

} // namespace tavin::xtn
