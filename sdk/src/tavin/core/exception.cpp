/*
 * Joins namespace and message into the what() text once, at construction.
 */
#include "tavin/core/exception.h"

namespace tavin {

// formatted_ must stay declared last, since it reads the other two members.
Exception::Exception(std::string namespace_name, Text message)
    : namespace_name_(std::move(namespace_name)),
      message_(std::move(message)),
      formatted_(format(Text::format("%s: %s"), namespace_name_, message_.text).text) {}

void throw_invalid_pointer() { throw Invalid_pointer(); }

} // namespace tavin
