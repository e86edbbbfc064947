#pragma once
// A pseudo-terminal pair standing for a serial line: the code under test
// opens the device (the slave side) by name, the test talks on the master
// side. Both ends are raw, so bytes pass unchanged. The pair keeps its own
// slave descriptor open, so the device may be closed and opened again
// without hanging the line up. Every read has a deadline.

#include <chrono>
#include <cstddef>
#include <string>

namespace tavin::test {

class Pty_pair {
public:
    // Throws std::runtime_error when no pair can be made.
    Pty_pair();
    ~Pty_pair();
    Pty_pair(const Pty_pair&) = delete;
    Pty_pair& operator=(const Pty_pair&) = delete;

    // The slave's device name (/dev/pts/N).
    const std::string& device() const noexcept { return device_; }
    int master() const noexcept { return master_; }
    int slave() const noexcept { return slave_; }

    // Writes every byte on the master side in one call when it can.
    void write(const std::string& bytes);
    // Reads from the master side until `count` bytes came or the deadline
    // passed; returns what came.
    std::string read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(5));
    // Reads whatever comes until nothing has come for `quiet` (20 s at most).
    std::string read_until_quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));

    // Closes both ends: whoever has the device open sees the line hang up.
    void hang_up();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string device_;
};

} // namespace tavin::test
