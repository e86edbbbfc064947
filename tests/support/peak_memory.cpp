#include "support/peak_memory.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace tavin::test {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t status_bytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == name + ":") {
            std::int64_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(1 << 20, '\n');
    }
    throw std::runtime_error("no " + name + " in /proc/self/status");
}

} // namespace

Peak_memory::Peak_memory() {
    // Writing 5 resets the high-water mark (Linux 4.0 and later).
    std::ofstream("/proc/self/clear_refs") << "5";
    start_bytes_ = status_bytes("VmRSS");
    if (status_bytes("VmHWM") > start_bytes_ + (1 << 20)) throw std::runtime_error("VmHWM was not reset");
}

std::int64_t Peak_memory::rise_bytes() const { return status_bytes("VmHWM") - start_bytes_; }

} // namespace tavin::test
