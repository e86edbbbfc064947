#pragma once
// tavin::util::bus::Dummy_statistics_computer: the statistics policy of a
// message bus that counts nothing. A statistics policy is told about every
// keyed delivery with `count(sender id, receiver id, message)`, or, for one
// message to several receivers, measures it once with `measure(message)`
// and counts each delivery with `count_measured(sender, receiver, measure)`.

#include <cstdint>

namespace tavin::util::bus {

class Dummy_statistics_computer {
public:
    static constexpr bool computes_statistics = false;

    struct Measure {};

    template <typename Path_element, typename Message>
    void count(Path_element, Path_element, const Message&) noexcept {}
    template <typename Message>
    Measure measure(const Message&) const noexcept {
        return {};
    }
    template <typename Path_element>
    void count_measured(Path_element, Path_element, Measure) noexcept {}
};

} // namespace tavin::util::bus
