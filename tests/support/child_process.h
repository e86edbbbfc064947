#pragma once
// A program run beside the test (a Python peer), whose standard output the
// test reads line by line and whose standard input it may write to. Every wait has a deadline; a child still alive
// when the object goes is killed.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tavin::test {

class Child_process {
public:
    // Starts the program (a full path) with the arguments; its standard
    // output comes to this object, its standard error stays the test's.
    // Throws std::runtime_error when it cannot be started.
    Child_process(const std::string& program, const std::vector<std::string>& arguments);
    ~Child_process();

    Child_process(const Child_process&) = delete;
    Child_process& operator=(const Child_process&) = delete;

    // The next line (without its line end), or nothing when the output
    // ended or the deadline passed first.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Writes the text and a line end to the child's standard input. False
    // when the child no longer reads it.
    bool write_line(const std::string& text);

    // The remaining lines, until the output ends or the deadline passes.
    std::vector<std::string> read_all(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // Sends the signal to the child (while it has not been waited for).
    void send_signal(int signal);
    pid_t pid() const noexcept { return pid_; }
    // Whether the output ended and every line of it was read.
    bool output_ended() const noexcept { return ended_ && buffer_.empty(); }

    // The exit status, or -1 when the child did not end within the timeout
    // (it is killed then) or died of a signal.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    pid_t pid_ = -1;
    int output_ = -1;
    int input_ = -1;
    std::string buffer_;
    bool ended_ = false;
    std::optional<int> status_;
};

// The path of the Python interpreter that has Debian's python3-zmq and
// python3-protobuf.
const char* debian_python();

} // namespace tavin::test
