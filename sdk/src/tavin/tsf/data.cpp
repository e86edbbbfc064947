/*
 * Builds a transformer input, passing the message through check_pointer before it is stored.
 */
#include "tavin/tsf/data.h"

#include <utility>

namespace tavin::tsf {

Data::Data(Base_type_safe message, std::int32_t stream_index, std::string name)
    : message_(check_pointer(std::move(message))), stream_index_(stream_index), name_(std::move(name)) {}

} // namespace tavin::tsf
