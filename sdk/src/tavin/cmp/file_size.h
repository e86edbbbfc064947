#pragma once
// A property value counting bytes.

#include <cstdint>

namespace tavin::cmp {

struct File_size {
    File_size() = default;
    explicit File_size(std::uint64_t bytes) : bytes(bytes) {}

    std::uint64_t bytes = 0;

    friend bool operator==(const File_size&, const File_size&) = default;
};

} // namespace tavin::cmp
