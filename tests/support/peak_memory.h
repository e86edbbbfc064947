#pragma once
// The process's peak resident size since the last reset, from the
// kernel's high-water mark (VmHWM). A test resets it, does the work and
// checks how far the peak rose above the resident size it started from.

#include <cstdint>

namespace tavin::test {

class Peak_memory {
public:
    // Resets the high-water mark to the current resident size and takes
    // that size. Throws std::runtime_error where the kernel cannot.
    Peak_memory();

    // How far the peak rose above the resident size at construction.
    std::int64_t rise_bytes() const;

private:
    std::int64_t start_bytes_ = 0;
};

} // namespace tavin::test
