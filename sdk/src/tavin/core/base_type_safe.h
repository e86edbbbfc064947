#pragma once
// tavin::Base_type_safe: how a data message travels between threads: a
// shared pointer to a reader/writer-safe holder of a `BaseType`, the data
// counterpart of Control_message_safe.

#include <memory>

#include "tavin/core/reader_writer_safe.h"

namespace tavin::pb::container::v1 {
class BaseType;
}

namespace tavin {

using Base_type_holder = Reader_writer_safe<pb::container::v1::BaseType>;
using Base_type_safe = std::shared_ptr<Base_type_holder>;

} // namespace tavin
