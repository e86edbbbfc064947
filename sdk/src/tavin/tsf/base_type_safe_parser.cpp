/*
 * Holds the out-of-line virtual destructor through which concrete parsers are destroyed.
 */
#include "tavin/tsf/base_type_safe_parser.h"

namespace tavin::tsf {

Base_type_safe_parser::~Base_type_safe_parser() = default;

} // namespace tavin::tsf
