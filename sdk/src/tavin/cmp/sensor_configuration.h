#pragma once
// A property value describing a sensor: two signed numbers, a name and a
// list of unsigned numbers. Their meaning belongs to the components that
// use the type.

#include <cstdint>
#include <string>
#include <vector>

namespace tavin::cmp {

struct Sensor_configuration {
    std::int32_t first_number = 0;
    std::string name;
    std::vector<std::uint32_t> numbers;
    std::int32_t second_number = 0;

    friend bool operator==(const Sensor_configuration&, const Sensor_configuration&) = default;
};

} // namespace tavin::cmp
