#pragma once
// A message that is only a size, and the statistics computer over it that
// the connection statistics tests feed with paths keyed by unsigned ids.

#include <cstdint>

#include "tavin/util/bus/simple_path_statistics.h"
#include "tavin/util/bus/simple_statistics_computer.h"

namespace tavin::test {

struct Sized_message {
    std::uint64_t size = 0;
};

struct Size_of_message {
    std::uint64_t operator()(const Sized_message& message) const { return message.size; }
};

using Sized_message_window = util::bus::Path_based_statistics<unsigned, util::bus::Simple_path_statistics<Size_of_message>>;
using Sized_message_computer = util::bus::Simple_statistics_computer<Sized_message_window>;

} // namespace tavin::test
