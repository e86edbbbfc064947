#pragma once
// tavin::util::bus::Dummy_statistics_computer: the statistics policy of a
// message bus that counts nothing. A statistics policy is told about every
// keyed delivery with `count(sender id, receiver id, message)`.

#include <cstdint>

namespace tavin::util::bus {

class Dummy_statistics_computer {
public:
    static constexpr bool computes_statistics = false;

    template <typename Path_element, typename Message>
    void count(Path_element, Path_element, const Message&) noexcept {}
};

} // namespace tavin::util::bus
